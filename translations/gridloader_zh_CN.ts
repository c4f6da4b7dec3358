<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AccessCopy</name>
    <message>
        <source>The Access database file %1 cannot be opened: its in-memory copy cannot be made (%2)</source>
        <translation>无法打开 Access 数据库文件 %1：无法在内存中建立它的副本 (%2)</translation>
    </message>
    <message>
        <source>The table %1 of the Access database file %2 could not be copied (%3: %4)</source>
        <translation>无法复制 Access 数据库文件 %2 的表 %1 (%3: %4)</translation>
    </message>
</context>
<context>
    <name>AccessReader</name>
    <message>
        <source>The Access database file %1 could not be read: the Access reader failed on it (%2)</source>
        <translation>无法读取 Access 数据库文件 %1：Access 读取程序处理它时失败 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access file is damaged (%2)</source>
        <translation>无法读取 Access 数据库文件 %1：这个 Access 文件已损坏 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access file is damaged or too large (%2)</source>
        <translation>无法读取 Access 数据库文件 %1：这个 Access 文件已损坏或太大 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 was not read: %2</source>
        <translation>未读取 Access 数据库文件 %1：%2</translation>
    </message>
    <message>
        <source>The Access database file %1 cannot be read: its reader %2 could not be started (%3)</source>
        <translation>无法读取 Access 数据库文件 %1：无法启动它的读取程序 %2 (%3)</translation>
    </message>
    <message>
        <source>The Access database file %1 is encrypted or protected by a password, and this program cannot read it (%2)</source>
        <translation>Access 数据库文件 %1 已加密或受密码保护，本程序无法读取 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 is of a version this program cannot read (%2)</source>
        <translation>Access 数据库文件 %1 的版本是本程序无法读取的 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 holds values this program cannot read (%2)</source>
        <translation>Access 数据库文件 %1 含有本程序无法读取的值 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access reader did not understand the request (%2)</source>
        <translation>无法读取 Access 数据库文件 %1：Access 读取程序不明白这个请求 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 is damaged and cannot be read (%2)</source>
        <translation>Access 数据库文件 %1 已损坏，无法读取 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access reader&apos;s answer is not valid (%2)</source>
        <translation>无法读取 Access 数据库文件 %1：Access 读取程序的响应无效 (%2)</translation>
    </message>
    <message>
        <source>The Access database file %1 takes %2, more than the %3 GB that an Access database of Access 97 (Jet 3) can hold, so it is not a sound Access file and this program does not read it</source>
        <translation>Access 数据库文件 %1 占 %2，超过 Access 97 (Jet 3) 的 Access 数据库所能容纳的 %3 GB，所以它不是完好的 Access 文件，本程序不读取它</translation>
    </message>
    <message>
        <source>The Access database file %1 takes %2, more than the %3 GB that an Access database of Access 2000 or later can hold, so it is not a sound Access file and this program does not read it</source>
        <translation>Access 数据库文件 %1 占 %2，超过 Access 2000 或更高版本的 Access 数据库所能容纳的 %3 GB，所以它不是完好的 Access 文件，本程序不读取它</translation>
    </message>
    <message>
        <source>The Access database file %1 cannot be read: %2</source>
        <translation>无法读取 Access 数据库文件 %1：%2</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access reader ran out of memory (it may use %2)</source>
        <translation>无法读取 Access 数据库文件 %1：Access 读取程序内存不足 (它最多可用 %2)</translation>
    </message>
    <message>
        <source>The Access database file %1 could not be read: the Access reader ran out of memory</source>
        <translation>无法读取 Access 数据库文件 %1：Access 读取程序内存不足</translation>
    </message>
    <message>
        <source>out of memory: the answer of the Access reader for %1 takes more than the %2 that this program may hold</source>
        <translation>内存不足：Access 读取程序对 %1 的响应超过本程序可保留的 %2</translation>
    </message>
</context>
<context>
    <name>ChildProcess</name>
    <message>
        <source>it exited with status %1</source>
        <translation>它以状态 %1 退出</translation>
    </message>
    <message>
        <source>it stopped with signal %1</source>
        <translation>它因信号 %1 而停止</translation>
    </message>
    <message>
        <source> (it used more than %1 seconds of processor time)</source>
        <translation> (它用了超过 %1 秒的处理器时间)</translation>
    </message>
    <message>
        <source>it wrote more than %1 MB and was stopped</source>
        <translation>它写出超过 %1 MB，已被停止</translation>
    </message>
    <message>
        <source>it was stopped because the operation was cancelled</source>
        <translation>操作已取消，它已被停止</translation>
    </message>
    <message>
        <source>it could not be started (%1)</source>
        <translation>它无法启动 (%1)</translation>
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
        <translation>它在 %1 后仍在运行，已被停止</translation>
    </message>
    <message>
        <source>it gave no answer for %1 and was stopped</source>
        <translation>它在 %1 内没有响应，已被停止</translation>
    </message>
</context>
<context>
    <name>ColumnStore</name>
    <message>
        <source>out of memory: the fetched rows reached the memory limit of %1</source>
        <translation>内存不足：已获取的行达到内存上限 %1</translation>
    </message>
    <message>
        <source>out of memory: a column holds more values than the store can count</source>
        <translation>内存不足：一列所含的值多于存储区能计数的数目</translation>
    </message>
    <message>
        <source>out of memory: a value of %1 bytes is too long</source>
        <translation>内存不足：%1 字节的值太长</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>option %1 needs a value</source>
        <translation>选项 %1 需要一个值</translation>
    </message>
    <message>
        <source>unrecognized option %1</source>
        <translation>无法识别的选项 %1</translation>
    </message>
    <message>
        <source>extra operand %1</source>
        <translation>多余的操作数 %1</translation>
    </message>
    <message>
        <source>the file name is empty</source>
        <translation>文件名为空</translation>
    </message>
    <message>
        <source>gridloader: %1 (usage: gridloader [OPTION]... [--] [FILE]; gridloader --help tells more)</source>
        <translation>gridloader：%1 (用法：gridloader [选项]... [--] [文件]；gridloader --help 有更多说明)</translation>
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
        <translation>用法：gridloader [选项]... [--] [文件]
在数据表格中显示一个大型查询在数据库文件上的各行，数据仍在获取时就开始显示。

文件是要读取的数据库：SQLite 3 文件，或 Microsoft Access 文件 (Access 97、
2000-2003 或 2007 以后；.mdb 或 .accdb)，其中要有表 employeeterritories，
含 EmployeeID 和 TerritoryID 两列。没有指定文件时，gridloader 读取当前文件夹中的
db1.mdb。文件只会被读取，绝不会被写入。

      --help     显示此帮助后退出
      --version  显示版本信息后退出
      --         选项到此结束：下一个参数就是文件，即使它以减号开头

Qt 的选项按 Qt 文档所述使用，例如 -platform NAME、-display DISPLAY、
-style STYLE、-reverse。

退出状态：
 0  窗口已关闭
 1  严重错误，已由消息框报告
 2  命令行有误
 3  无法打开图形显示环境

Access 文件由辅助程序
/usr/libexec/gridloader/gridloader-access-reader 读取。
使用手册：man gridloader
</translation>
    </message>
    <message>
        <source>gridloader needs a graphical display; DISPLAY and WAYLAND_DISPLAY are not set</source>
        <translation>gridloader 需要图形显示环境；DISPLAY 和 WAYLAND_DISPLAY 都没有设置</translation>
    </message>
</context>
<context>
    <name>DataGrid</name>
    <message>
        <source>Delete record?</source>
        <translation>删除记录？</translation>
    </message>
</context>
<context>
    <name>Database</name>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>The connection string is malformed at character %1: %2</source>
        <translation>连接字符串在第 %1 个字符处格式错误：%2</translation>
    </message>
    <message>
        <source>the field &quot;%1&quot; has no &quot;=&quot;</source>
        <translation>字段 &quot;%1&quot; 没有 &quot;=&quot;</translation>
    </message>
    <message>
        <source>the quoted value of &quot;%1&quot; is not closed</source>
        <translation>&quot;%1&quot; 加引号的值没有结束</translation>
    </message>
    <message>
        <source>text follows the quoted value of &quot;%1&quot;</source>
        <translation>&quot;%1&quot; 加引号的值后面还有文字</translation>
    </message>
    <message>
        <source>The database file %1 has been replaced by another file since the connection opened it, so its rows would not match what was read before; connect again to read the new file</source>
        <translation>数据库文件 %1 在连接打开它之后已被另一个文件替换，它的行会与先前读取的不符；请重新连接以读取新文件</translation>
    </message>
    <message>
        <source>The database file %1 was replaced by another file while it was being opened; try again</source>
        <translation>数据库文件 %1 在打开时被另一个文件替换；请再试一次</translation>
    </message>
    <message>
        <source>Unspecified error %1</source>
        <translation>未指明的错误 %1</translation>
    </message>
    <message>
        <source>The database file %1 is locked by another program; gave up after waiting %2</source>
        <translation>数据库文件 %1 被另一个程序锁定；等待 %2 后放弃</translation>
    </message>
    <message>
        <source>The database file %1 is locked by another program (%2)</source>
        <translation>数据库文件 %1 被另一个程序锁定 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 is damaged and cannot be read (%2)</source>
        <translation>数据库文件 %1 已损坏，无法读取 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 cannot be opened (%2)</source>
        <translation>无法打开数据库文件 %1 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 could not be read (%2)</source>
        <translation>无法读取数据库文件 %1 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 was left half-written by another program and must be repaired by a program that may write it; this program only reads it (%2)</source>
        <translation>数据库文件 %1 被另一个程序写到一半，必须由可以写入它的程序修复；本程序只读取它 (%2)</translation>
    </message>
    <message>
        <source>The database file %1 cannot be read: it keeps its latest changes in files beside it (%2 and %3), and they are missing or cannot be used, while this program creates and changes nothing in the folder; open the file once with a program that may change it, then try again (%4)</source>
        <translation>无法读取数据库文件 %1：它把最新的更改放在旁边的文件里 (%2 和 %3)，而这些文件不存在或无法使用，本程序又不会在文件夹中创建或更改任何东西；请先用可以更改它的程序打开这个文件一次，再试一次 (%4)</translation>
    </message>
    <message>
        <source>The database file %1 is opened read-only and cannot be changed (%2)</source>
        <translation>数据库文件 %1 以只读方式打开，无法更改 (%2)</translation>
    </message>
    <message>
        <source>The statement was stopped</source>
        <translation>语句已停止</translation>
    </message>
    <message>
        <source>is a Microsoft Access database of an unknown version (format code %1), which this program cannot read</source>
        <translation>是版本不明的 Microsoft Access 数据库 (格式代码 %1)，本程序无法读取</translation>
    </message>
    <message>
        <source>is an encrypted Microsoft Access database (%1), which this program cannot read; decrypt it in Access first</source>
        <translation>是加密的 Microsoft Access 数据库 (%1)，本程序无法读取；请先在 Access 中将它解密</translation>
    </message>
    <message>
        <source>is protected by a password (%1), and this program cannot open it; remove the database password in Access first</source>
        <translation>受密码保护 (%1)，本程序无法打开；请先在 Access 中删除数据库密码</translation>
    </message>
    <message>
        <source>a truncated file of %1 bytes</source>
        <translation>被截断的 %1 字节文件</translation>
    </message>
    <message>
        <source>a text file</source>
        <translation>文本文件</translation>
    </message>
    <message>
        <source>a file of an unknown binary format (it begins with the bytes %1)</source>
        <translation>格式不明的二进制文件 (开头的字节是 %1)</translation>
    </message>
    <message>
        <source>Could not find the database file %1</source>
        <translation>找不到数据库文件 %1</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>权限不足</translation>
    </message>
    <message>
        <source>%1 is a folder, not a database file</source>
        <translation>%1 是文件夹，不是数据库文件</translation>
    </message>
    <message>
        <source>%1 is not a database this program reads: it is not a regular file (a device, pipe or socket)</source>
        <translation>%1 不是本程序能读取的数据库：它不是普通文件 (而是设备、管道或套接字)</translation>
    </message>
    <message>
        <source>The database file %1 is empty (0 bytes), not a database this program reads</source>
        <translation>数据库文件 %1 是空的 (0 字节)，不是本程序能读取的数据库</translation>
    </message>
    <message>
        <source>The database file %1 %2</source>
        <translation>数据库文件 %1 %2</translation>
    </message>
    <message>
        <source>The file %1 is not a database this program reads: it is %2, and this program reads SQLite 3 and Microsoft Access database files</source>
        <translation>文件 %1 不是本程序能读取的数据库：它是%2，而本程序读取 SQLite 3 和 Microsoft Access 数据库文件</translation>
    </message>
    <message>
        <source>Provider cannot be found: the connection string names no provider</source>
        <translation>找不到提供程序：连接字符串没有指定提供程序</translation>
    </message>
    <message>
        <source>Provider cannot be found: &quot;%1&quot; is not installed; the provider here is &quot;%2&quot;</source>
        <translation>找不到提供程序：没有安装 &quot;%1&quot;；这里的提供程序是 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>The connection string names no database file (Data Source)</source>
        <translation>连接字符串没有指定数据库文件 (Data Source)</translation>
    </message>
    <message>
        <source>The database file %1 cannot be found: %2</source>
        <translation>找不到数据库文件 %1：%2</translation>
    </message>
    <message>
        <source>The connection is running a statement</source>
        <translation>连接正在执行一条语句</translation>
    </message>
    <message>
        <source>mid takes two or three arguments: mid(text, start, length)</source>
        <translation>mid 需要两个或三个参数：mid(text, start, length)</translation>
    </message>
    <message>
        <source>mid: the start position is not a number</source>
        <translation>mid：起始位置不是数字</translation>
    </message>
    <message>
        <source>mid: the length is not a number</source>
        <translation>mid：长度不是数字</translation>
    </message>
    <message>
        <source>mid: the start position must be 1 or more, not %1</source>
        <translation>mid：起始位置必须是 1 或以上，而不是 %1</translation>
    </message>
    <message>
        <source>mid: the length must not be negative, not %1</source>
        <translation>mid：长度不能为负数，而不是 %1</translation>
    </message>
    <message>
        <source>The command text holds no statement</source>
        <translation>命令文本不含任何语句</translation>
    </message>
    <message>
        <source>The command text holds more than one statement</source>
        <translation>命令文本含有多于一条语句</translation>
    </message>
    <message>
        <source>The database file %1 cannot be read: changes made to it are still in %2 and not yet in the file, and reading them would create a file beside it, which this program never does; open the file once with a program that may change it (it moves the changes into the file), then try again</source>
        <translation>无法读取数据库文件 %1：对它的更改仍在 %2 中，尚未写入文件，而读取这些更改会在旁边创建一个文件，本程序从不这样做；请先用可以更改它的程序打开这个文件一次 (它会把更改移入文件)，再试一次</translation>
    </message>
    <message>
        <source>The database file %1 cannot be opened: %2</source>
        <translation>无法打开数据库文件 %1：%2</translation>
    </message>
    <message>
        <source>The database file %1 could not be read: %2</source>
        <translation>无法读取数据库文件 %1：%2</translation>
    </message>
    <message>
        <source>its view %1</source>
        <translation>它的视图 %1</translation>
    </message>
    <message>
        <source>the statement</source>
        <translation>语句</translation>
    </message>
    <message>
        <source>%1 calls the function %2, which this program does not run</source>
        <translation>%1 调用了函数 %2，本程序不执行这个函数</translation>
    </message>
    <message>
        <source>%1 changes the setting %2 of the connection</source>
        <translation>%1 更改了连接的设置 %2</translation>
    </message>
    <message>
        <source>%1 asks for more than reading (engine action %2)</source>
        <translation>%1 要求的不只是读取 (引擎操作 %2)</translation>
    </message>
    <message>
        <source>its table %1 is a virtual table (%2), which this program does not read: it reads ordinary tables and views over them</source>
        <translation>它的表 %1 是虚拟表 (%2)，本程序不读取这种表：本程序读取普通表及基于它们的视图</translation>
    </message>
    <message>
        <source>The database file %1 cannot be read by this program: %2</source>
        <translation>本程序无法读取数据库文件 %1：%2</translation>
    </message>
    <message>
        <source>is a truncated Microsoft Access database (%1 bytes)</source>
        <translation>是被截断的 Microsoft Access 数据库 (%1 字节)</translation>
    </message>
    <message>
        <source>is encrypted with a password (%1), and this program cannot open it; remove the database password in Access first</source>
        <translation>已用密码加密 (%1)，本程序无法打开；请先在 Access 中删除数据库密码</translation>
    </message>
</context>
<context>
    <name>FatalError</name>
    <message>
        <source>unknown exception</source>
        <translation>未知异常</translation>
    </message>
    <message>
        <source>Exception %1 in module %2 at %3.</source>
        <translation>模块 %2 中地址 %3 发生异常 %1。</translation>
    </message>
</context>
<context>
    <name>Fetch</name>
    <message>
        <source>Cannot start fetching the rows: %1</source>
        <translation>无法开始获取数据行：%1</translation>
    </message>
    <message>
        <source>A value in row %1 is longer than the %2 that the engine builds (%3)</source>
        <translation>第 %1 行中有一个值长于引擎能建立的 %2 (%3)</translation>
    </message>
</context>
<context>
    <name>LayerMessage</name>
    <message>
        <source>%1; %2 rows were kept</source>
        <translation>%1；已保留 %2 行</translation>
    </message>
    <message>
        <source>The value of column %1 in row %2 takes %3, more than the %4 that this program reads in one value</source>
        <translation>第 %2 行的 %1 列的值占 %3，超过本程序单个值能读取的 %4</translation>
    </message>
    <message>
        <source>The value of column %1 in row %2 of the table %3 of the Access database file %4 takes %5, more than the %6 that this program reads in one value</source>
        <translation>Access 数据库文件 %4 的表 %3 中，第 %2 行的 %1 列的值占 %5，超过本程序单个值能读取的 %6</translation>
    </message>
    <message>
        <source>The Access database file %1 has no table %2</source>
        <translation>Access 数据库文件 %1 没有表 %2</translation>
    </message>
    <message>
        <source>The database file %1 has no table %2</source>
        <translation>数据库文件 %1 没有表 %2</translation>
    </message>
    <message>
        <source>%1 (it holds no tables)</source>
        <translation>%1 (它没有任何表)</translation>
    </message>
    <message>
        <source>%1 (its tables: %2)</source>
        <translation>%1 (它的表：%2)</translation>
    </message>
</context>
<context>
    <name>RunTime</name>
    <message>
        <source>gridloader: write error
</source>
        <translation>gridloader：写入错误
</translation>
    </message>
    <message>
        <source>gridloader cannot open a window: %1</source>
        <translation>gridloader 无法打开窗口：%1</translation>
    </message>
</context>
</TS>
