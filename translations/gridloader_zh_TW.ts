<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>AccessCopy</name>
    <message>
        <source>The Access database file %1 cannot be opened: its in-memory copy cannot be made (%2)</source>
        <translation>無法開啟 Access 資料庫檔案 %1：無法在記憶體中建立它的副本 (%2)</translation>
    </message>
    <message>
        <source>The table %1 of the Access database file %2 could not be copied (%3: %4)</source>
        <translation>無法複製 Access 資料庫檔案 %2 的資料表 %1 (%3: %4)</translation>
    </message>
</context>
<context>
    <name>AccessReader</name>
    <message>
        <source>The Access database file %1 could not be read: the Access reader failed on it (%2)</source>
        <translation>無法讀取 Access 資料庫檔案 %1：Access 讀取程式處理它時失敗 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access file is damaged (%2)</source>
        <translation>無法讀取 Access 資料庫檔案 %1：這個 Access 檔案已損毀 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access file is damaged or too large (%2)</source>
        <translation>無法讀取 Access 資料庫檔案 %1：這個 Access 檔案已損毀或太大 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 was not read: %2</source>
        <translation>未讀取 Access 資料庫檔案 %1：%2</translation>
    </message>
    <message>
        <source>The Access database file %1 cannot be read: its reader %2 could not be started (%3)</source>
        <translation>無法讀取 Access 資料庫檔案 %1：無法啟動它的讀取程式 %2 (%3)</translation>
    </message>
    <message>
        <source>The Access database file %1 is encrypted or protected by a password, and this program cannot read it (%2)</source>
        <translation>Access 資料庫檔案 %1 已加密或受密碼保護，本程式無法讀取 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 is of a version this program cannot read (%2)</source>
        <translation>Access 資料庫檔案 %1 的版本是本程式無法讀取的 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 holds values this program cannot read (%2)</source>
        <translation>Access 資料庫檔案 %1 含有本程式無法讀取的值 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access reader did not understand the request (%2)</source>
        <translation>無法讀取 Access 資料庫檔案 %1：Access 讀取程式不明白這個要求 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 is damaged and cannot be read (%2)</source>
        <translation>Access 資料庫檔案 %1 已損毀，無法讀取 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access reader&apos;s answer is not valid (%2)</source>
        <translation>無法讀取 Access 資料庫檔案 %1：Access 讀取程式的回應無效 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 takes %2, more than the %3 GB that an Access database of Access 97 (Jet 3) can hold, so it is not a sound Access file and this program does not read it</source>
        <translation>Access 資料庫檔案 %1 佔 %2，超過 Access 97 (Jet 3) 的 Access 資料庫所能容納的 %3 GB，所以它不是完好的 Access 檔案，本程式不讀取它</translation>
    </message>
    <message>
        <source>The Access database file %1 takes %2, more than the %3 GB that an Access database of Access 2000 or later can hold, so it is not a sound Access file and this program does not read it</source>
        <translation>Access 資料庫檔案 %1 佔 %2，超過 Access 2000 或更新版本的 Access 資料庫所能容納的 %3 GB，所以它不是完好的 Access 檔案，本程式不讀取它</translation>
    </message>
    <message>
        <source>The Access database file %1 cannot be read: %2</source>
        <translation>無法讀取 Access 資料庫檔案 %1：%2</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access reader ran out of memory (it may use %2)</source>
        <translation>無法讀取 Access 資料庫檔案 %1：Access 讀取程式記憶體不足 (它最多可用 %2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access reader ran out of memory</source>
        <translation>無法讀取 Access 資料庫檔案 %1：Access 讀取程式記憶體不足</translation>
    </message>
    <message>
        <source>out of memory: the answer of the Access reader for %1 takes more than the %2 that this program may hold</source>
        <translation>記憶體不足：Access 讀取程式對 %1 的回應超過本程式可保留的 %2</translation>
    </message>
</context>
<context>
    <name>ChildProcess</name>
    <message>
        <source>it exited with status %1</source>
        <translation>它以狀態 %1 結束</translation>
    </message>
    <message>
        <source>it stopped with signal %1</source>
        <translation>它因訊號 %1 而停止</translation>
    </message>
    <message>
        <source> (it used more than %1 seconds of processor time)</source>
        <translation> (它用了超過 %1 秒的處理器時間)</translation>
    </message>
    <message>
        <source>it wrote more than %1 MB and was stopped</source>
        <translation>它寫出超過 %1 MB，已被停止</translation>
    </message>
    <message>
        <source>it was stopped because the operation was cancelled</source>
        <translation>操作已取消，它已被停止</translation>
    </message>
    <message>
        <source>it could not be started (%1)</source>
        <translation>它無法啟動 (%1)</translation>
    </message>
    <message>
        <source>%1 second</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>it was still running after %1 and was stopped</source>
        <translation>它在 %1 後仍在執行，已被停止</translation>
    </message>
    <message>
        <source>it gave no answer for %1 and was stopped</source>
        <translation>它在 %1 內沒有回應，已被停止</translation>
    </message>
</context>
<context>
    <name>ColumnStore</name>
    <message>
        <source>out of memory: the fetched rows reached the memory limit of %1</source>
        <translation>記憶體不足：已擷取的列達到記憶體上限 %1</translation>
    </message>
    <message>
        <source>out of memory: a column holds more values than the store can count</source>
        <translation>記憶體不足：一欄所含的值多於儲存區能計數的數目</translation>
    </message>
    <message>
        <source>out of memory: a value of %1 bytes is too long</source>
        <translation>記憶體不足：%1 位元組的值太長</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>option %1 needs a value</source>
        <translation>選項 %1 需要一個值</translation>
    </message>
    <message>
        <source>unrecognized option %1</source>
        <translation>無法識別的選項 %1</translation>
    </message>
    <message>
        <source>extra operand %1</source>
        <translation>多餘的運算元 %1</translation>
    </message>
    <message>
        <source>the file name is empty</source>
        <translation>檔案名稱是空的</translation>
    </message>
    <message>
        <source>gridloader: %1 (usage: gridloader [OPTION]... [--] [FILE]; gridloader --help tells more)</source>
        <translation>gridloader：%1 (用法：gridloader [選項]... [--] [檔案]；gridloader --help 有更多說明)</translation>
    </message>
    <message>
        <source>Usage: gridloader [OPTION]... [--] [FILE]
Show the rows of one large query over a database file in a grid while they are
still being fetched.

FILE is the database to read: an SQLite 3 file, or a Microsoft Access file
(Access 97, 2000-2003 or 2007 and later; .mdb or .accdb), holding the table
employeeterritories with the columns EmployeeID and TerritoryID. Without FILE,
gridloader reads db1.mdb in the current folder. The file is only read, never
written.

      --help     display this help and exit
      --version  output version information and exit
      --         end of the options: the next argument is FILE, even when it
                 begins with a dash

Qt&apos;s options work as Qt documents them, for example -platform NAME,
-display DISPLAY, -style STYLE, -reverse.

Exit status:
 0  the window was closed
 1  a fatal error, which a message box reported
 2  the command line is wrong
 3  no graphical display could be opened

Access files are read by the helper
/usr/libexec/gridloader/gridloader-access-reader.
Manual page: man gridloader
</source>
        <translation>用法：gridloader [選項]... [--] [檔案]
在資料表格中顯示一個大型查詢在資料庫檔案上的各列，資料仍在擷取時就開始顯示。

檔案是要讀取的資料庫：SQLite 3 檔案，或 Microsoft Access 檔案 (Access 97、
2000-2003 或 2007 以後；.mdb 或 .accdb)，其中要有資料表 employeeterritories，
含 EmployeeID 與 TerritoryID 兩欄。沒有指定檔案時，gridloader 讀取目前資料夾中的
db1.mdb。檔案只會被讀取，絕不會被寫入。

      --help     顯示這份說明後結束
      --version  顯示版本資訊後結束
      --         選項到此結束：下一個引數就是檔案，即使它以減號開頭

Qt 的選項照 Qt 文件所述使用，例如 -platform NAME、-display DISPLAY、
-style STYLE、-reverse。

結束狀態：
 0  視窗已關閉
 1  嚴重錯誤，已由訊息框報告
 2  命令列有誤
 3  無法開啟圖形顯示環境

Access 檔案由輔助程式
/usr/libexec/gridloader/gridloader-access-reader 讀取。
使用手冊：man gridloader
</translation>
    </message>
    <message>
        <source>gridloader needs a graphical display; DISPLAY and WAYLAND_DISPLAY are not set</source>
        <translation>gridloader 需要圖形顯示環境；DISPLAY 與 WAYLAND_DISPLAY 都沒有設定</translation>
    </message>
</context>
<context>
    <name>DataGrid</name>
    <message>
        <source>Delete record?</source>
        <translation>刪除記錄？</translation>
    </message>
</context>
<context>
    <name>Database</name>
    <message>
        <source>out of memory</source>
        <translation>記憶體不足</translation>
    </message>
    <message>
        <source>The connection string is malformed at character %1: %2</source>
        <translation>連線字串在第 %1 個字元處格式錯誤：%2</translation>
    </message>
    <message>
        <source>the field &quot;%1&quot; has no &quot;=&quot;</source>
        <translation>欄位 &quot;%1&quot; 沒有 &quot;=&quot;</translation>
    </message>
    <message>
        <source>the quoted value of &quot;%1&quot; is not closed</source>
        <translation>&quot;%1&quot; 加引號的值沒有結束</translation>
    </message>
    <message>
        <source>text follows the quoted value of &quot;%1&quot;</source>
        <translation>&quot;%1&quot; 加引號的值後面還有文字</translation>
    </message>
    <message>
        <source>The database file %1 has been replaced by another file since the connection opened it, so its rows would not match what was read before; connect again to read the new file</source>
        <translation>資料庫檔案 %1 在連線開啟它之後已被另一個檔案取代，它的列會與先前讀取的不符；請重新連線以讀取新檔案</translation>
    </message>
    <message>
        <source>The database file %1 was replaced by another file while it was being opened; try again</source>
        <translation>資料庫檔案 %1 在開啟時被另一個檔案取代；請再試一次</translation>
    </message>
    <message>
        <source>Unspecified error %1</source>
        <translation>未指明的錯誤 %1</translation>
    </message>
    <message>
        <source>The database file %1 is locked by another program; gave up after waiting %2</source>
        <translation>資料庫檔案 %1 被另一個程式鎖定；等待 %2 後放棄</translation>
    </message>
    <message>
        <source>The database file %1 is locked by another program (%2)</source>
        <translation>資料庫檔案 %1 被另一個程式鎖定 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 is damaged and cannot be read (%2)</source>
        <translation>資料庫檔案 %1 已損毀，無法讀取 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 cannot be opened (%2)</source>
        <translation>無法開啟資料庫檔案 %1 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 could not be read (%2)</source>
        <translation>無法讀取資料庫檔案 %1 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 was left half-written by another program and must be repaired by a program that may write it; this program only reads it (%2)</source>
        <translation>資料庫檔案 %1 被另一個程式寫到一半，必須由可以寫入它的程式修復；本程式只讀取它 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 cannot be read: it keeps its latest changes in files beside it (%2 and %3), and they are missing or cannot be used, while this program creates and changes nothing in the folder; open the file once with a program that may change it, then try again (%4)</source>
        <translation>無法讀取資料庫檔案 %1：它把最新的變更放在旁邊的檔案裡 (%2 與 %3)，而這些檔案不存在或無法使用，本程式又不會在資料夾中建立或變更任何東西；請先用可以變更它的程式開啟這個檔案一次，再試一次 (%4)</translation>
    </message>
    <message>
        <source>The database file %1 is opened read-only and cannot be changed (%2)</source>
        <translation>資料庫檔案 %1 以唯讀方式開啟，無法變更 (%2)</translation>
    </message>
    <message>
        <source>The statement was stopped</source>
        <translation>陳述式已停止</translation>
    </message>
    <message>
        <source>is a Microsoft Access database of an unknown version (format code %1), which this program cannot read</source>
        <translation>是版本不明的 Microsoft Access 資料庫 (格式代碼 %1)，本程式無法讀取</translation>
    </message>
    <message>
        <source>is an encrypted Microsoft Access database (%1), which this program cannot read; decrypt it in Access first</source>
        <translation>是加密的 Microsoft Access 資料庫 (%1)，本程式無法讀取；請先在 Access 中將它解密</translation>
    </message>
    <message>
        <source>is protected by a password (%1), and this program cannot open it; remove the database password in Access first</source>
        <translation>受密碼保護 (%1)，本程式無法開啟；請先在 Access 中移除資料庫密碼</translation>
    </message>
    <message>
        <source>a truncated file of %1 bytes</source>
        <translation>被截斷的 %1 位元組檔案</translation>
    </message>
    <message>
        <source>a text file</source>
        <translation>文字檔</translation>
    </message>
    <message>
        <source>a file of an unknown binary format (it begins with the bytes %1)</source>
        <translation>格式不明的二進位檔 (開頭的位元組是 %1)</translation>
    </message>
    <message>
        <source>Could not find the database file %1</source>
        <translation>找不到資料庫檔案 %1</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>權限不足</translation>
    </message>
    <message>
        <source>%1 is a folder, not a database file</source>
        <translation>%1 是資料夾，不是資料庫檔案</translation>
    </message>
    <message>
        <source>%1 is not a database this program reads: it is not a regular file (a device, pipe or socket)</source>
        <translation>%1 不是本程式能讀取的資料庫：它不是一般檔案 (而是裝置、管道或通訊端)</translation>
    </message>
    <message>
        <source>The database file %1 is empty (0 bytes), not a database this program reads</source>
        <translation>資料庫檔案 %1 是空的 (0 位元組)，不是本程式能讀取的資料庫</translation>
    </message>
    <message>
        <source>The database file %1 %2</source>
        <translation>資料庫檔案 %1 %2</translation>
    </message>
    <message>
        <source>The file %1 is not a database this program reads: it is %2, and this program reads SQLite 3 and Microsoft Access database files</source>
        <translation>檔案 %1 不是本程式能讀取的資料庫：它是%2，而本程式讀取 SQLite 3 與 Microsoft Access 資料庫檔案</translation>
    </message>
    <message>
        <source>Provider cannot be found: the connection string names no provider</source>
        <translation>找不到提供者：連線字串沒有指定提供者</translation>
    </message>
    <message>
        <source>Provider cannot be found: &quot;%1&quot; is not installed; the provider here is &quot;%2&quot;</source>
        <translation>找不到提供者：沒有安裝 &quot;%1&quot;；這裡的提供者是 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>The connection string names no database file (Data Source)</source>
        <translation>連線字串沒有指定資料庫檔案 (Data Source)</translation>
    </message>
    <message>
        <source>The database file %1 cannot be found: %2</source>
        <translation>找不到資料庫檔案 %1：%2</translation>
    </message>
    <message>
        <source>The connection is running a statement</source>
        <translation>連線正在執行一個陳述式</translation>
    </message>
    <message>
        <source>mid takes two or three arguments: mid(text, start, length)</source>
        <translation>mid 需要兩個或三個引數：mid(text, start, length)</translation>
    </message>
    <message>
        <source>mid: the start position is not a number</source>
        <translation>mid：起始位置不是數字</translation>
    </message>
    <message>
        <source>mid: the length is not a number</source>
        <translation>mid：長度不是數字</translation>
    </message>
    <message>
        <source>mid: the start position must be 1 or more, not %1</source>
        <translation>mid：起始位置必須是 1 或以上，而不是 %1</translation>
    </message>
    <message>
        <source>mid: the length must not be negative, not %1</source>
        <translation>mid：長度不可為負數，而不是 %1</translation>
    </message>
    <message>
        <source>The command text holds no statement</source>
        <translation>命令文字不含任何陳述式</translation>
    </message>
    <message>
        <source>The command text holds more than one statement</source>
        <translation>命令文字含有多於一個陳述式</translation>
    </message>
    <message>
        <source>The database file %1 cannot be read: changes made to it are still in %2 and not yet in the file, and reading them would create a file beside it, which this program never does; open the file once with a program that may change it (it moves the changes into the file), then try again</source>
        <translation>無法讀取資料庫檔案 %1：對它的變更仍在 %2 中，尚未寫入檔案，而讀取這些變更會在旁邊建立一個檔案，本程式從不這樣做；請先用可以變更它的程式開啟這個檔案一次 (它會把變更移入檔案)，再試一次</translation>
    </message>
    <message>
        <source>The database file %1 cannot be opened: %2</source>
        <translation>無法開啟資料庫檔案 %1：%2</translation>
    </message>
    <message>
        <source>The database file %1 could not be read: %2</source>
        <translation>無法讀取資料庫檔案 %1：%2</translation>
    </message>
    <message>
        <source>its view %1</source>
        <translation>它的檢視 %1</translation>
    </message>
    <message>
        <source>the statement</source>
        <translation>陳述式</translation>
    </message>
    <message>
        <source>%1 calls the function %2, which this program does not run</source>
        <translation>%1 呼叫了函式 %2，本程式不執行這個函式</translation>
    </message>
    <message>
        <source>%1 changes the setting %2 of the connection</source>
        <translation>%1 變更了連線的設定 %2</translation>
    </message>
    <message>
        <source>%1 asks for more than reading (engine action %2)</source>
        <translation>%1 要求的不只是讀取 (引擎動作 %2)</translation>
    </message>
    <message>
        <source>its table %1 is a virtual table (%2), which this program does not read: it reads ordinary tables and views over them</source>
        <translation>它的資料表 %1 是虛擬資料表 (%2)，本程式不讀取這種資料表：本程式讀取一般資料表及建立在它們之上的檢視</translation>
    </message>
    <message>
        <source>The database file %1 cannot be read by this program: %2</source>
        <translation>本程式無法讀取資料庫檔案 %1：%2</translation>
    </message>
    <message>
        <source>is a truncated Microsoft Access database (%1 bytes)</source>
        <translation>是被截斷的 Microsoft Access 資料庫 (%1 位元組)</translation>
    </message>
    <message>
        <source>is encrypted with a password (%1), and this program cannot open it; remove the database password in Access first</source>
        <translation>以密碼加密 (%1)，本程式無法開啟；請先在 Access 中移除資料庫密碼</translation>
    </message>
</context>
<context>
    <name>FatalError</name>
    <message>
        <source>unknown exception</source>
        <translation>不明的例外</translation>
    </message>
    <message>
        <source>Exception %1 in module %2 at %3.</source>
        <translation>模組 %2 中位址 %3 發生例外 %1。</translation>
    </message>
</context>
<context>
    <name>Fetch</name>
    <message>
        <source>Cannot start fetching the rows: %1</source>
        <translation>無法開始擷取資料列：%1</translation>
    </message>
    <message>
        <source>A value in row %1 is longer than the %2 that the engine builds (%3)</source>
        <translation>第 %1 列中有一個值長於引擎能建立的 %2 (%3)</translation>
    </message>
</context>
<context>
    <name>LayerMessage</name>
    <message>
        <source>%1; %2 rows were kept</source>
        <translation>%1；已保留 %2 列</translation>
    </message>
    <message>
        <source>The value of column %1 in row %2 takes %3, more than the %4 that this program reads in one value</source>
        <translation>第 %2 列的 %1 欄的值佔 %3，超過本程式單一值能讀取的 %4</translation>
    </message>
    <message>
        <source>The value of column %1 in row %2 of the table %3 of the Access database file %4 takes %5, more than the %6 that this program reads in one value</source>
        <translation>Access 資料庫檔案 %4 的資料表 %3 中，第 %2 列的 %1 欄的值佔 %5，超過本程式單一值能讀取的 %6</translation>
    </message>
    <message>
        <source>The Access database file %1 has no table %2</source>
        <translation>Access 資料庫檔案 %1 沒有資料表 %2</translation>
    </message>
    <message>
        <source>The database file %1 has no table %2</source>
        <translation>資料庫檔案 %1 沒有資料表 %2</translation>
    </message>
    <message>
        <source>%1 (it holds no tables)</source>
        <translation>%1 (它沒有任何資料表)</translation>
    </message>
    <message>
        <source>%1 (its tables: %2)</source>
        <translation>%1 (它的資料表：%2)</translation>
    </message>
</context>
<context>
    <name>RunTime</name>
    <message>
        <source>gridloader: write error
</source>
        <translation>gridloader：寫入錯誤
</translation>
    </message>
    <message>
        <source>gridloader cannot open a window: %1</source>
        <translation>gridloader 無法開啟視窗：%1</translation>
    </message>
</context>
</TS>
