object Form1: TForm1
  Left = 192
  Top = 107
  Caption = 'Form1'
  ClientHeight = 453
  ClientWidth = 688
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  AutoScroll = False
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object DBGrid1: TDBGrid
    Left = 0
    Top = 0
    Width = 688
    Height = 385
    Align = alTop
    DataSource = DataSource1
    TabOrder = 0
    TitleFont.Charset = DEFAULT_CHARSET
    TitleFont.Color = clWindowText
    TitleFont.Height = -11
    TitleFont.Name = 'MS Sans Serif'
    TitleFont.Style = []
  end
  object ProgressBar1: TProgressBar
    Left = 0
    Top = 424
    Width = 688
    Height = 29
    Align = alBottom
    Min = 0
    Max = 100
    TabOrder = 1
  end
  object Panel1: TPanel
    Left = 0
    Top = 385
    Width = 688
    Height = 39
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 2
    object Button1: TButton
      Left = 8
      Top = 8
      Width = 75
      Height = 25
      Caption = 'Open'
      TabOrder = 0
      OnClick = Button1Click
    end
    object Button2: TButton
      Left = 88
      Top = 8
      Width = 75
      Height = 25
      Caption = 'STOP'
      TabOrder = 1
    end
  end
  object ADOConnection1: TADOConnection
    Connected = True
    ConnectionString =
      'Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;' +
      'Data Source=db1.mdb;Mode=Share Deny None;' +
      'Extended Properties="";Jet OLEDB:System database="";' +
      'Jet OLEDB:Registry Path="";Jet OLEDB:Database Password="";' +
      'Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;' +
      'Jet OLEDB:Global Partial Bulk Ops=2;' +
      'Jet OLEDB:Global Bulk Transactions=1;' +
      'Jet OLEDB:New Database Password="";' +
      'Jet OLEDB:Create System Database=False;' +
      'Jet OLEDB:Encrypt Database=False;' +
      'Jet OLEDB:Don''t Copy Locale on Compact=False;' +
      'Jet OLEDB:Compact Without Replica Repair=False;' +
      'Jet OLEDB:SFP=False'
    LoginPrompt = False
    Mode = cmShareDenyNone
    Provider = 'Microsoft.Jet.OLEDB.4.0'
    Left = 256
    Top = 144
  end
  object ADOQuery1: TADOQuery
    Connection = ADOConnection1
    CursorType = ctStatic
    LockType = ltBatchOptimistic
    OnFetchComplete = ADOQuery1FetchComplete
    OnFetchProgress = ADOQuery1FetchProgress
    Parameters = <>
    SQL.Strings = (
      'select *, mid(A.TerritoryID,1,1), mid(A.TerritoryID,1,2), mid(A.TerritoryID,1,3),'
      '          mid(A.TerritoryID,1,4), mid(A.TerritoryID,1,5), mid(A.TerritoryID,2,1),'
      '          mid(A.TerritoryID,2,2), mid(A.TerritoryID,2,3), mid(A.TerritoryID,2,4),'
      '          mid(A.TerritoryID,2,5), mid(A.TerritoryID,3,1), mid(A.TerritoryID,3,2),'
      '          mid(A.TerritoryID,3,3), mid(A.TerritoryID,3,4), mid(A.TerritoryID,3,5),'
      '          mid(A.TerritoryID,4,1), mid(A.TerritoryID,4,2), mid(A.TerritoryID,4,3),'
      '          mid(A.TerritoryID,4,4), mid(A.TerritoryID,4,5), mid(A.TerritoryID,5,1),'
      '          mid(A.TerritoryID,5,2), mid(A.TerritoryID,5,3), mid(A.TerritoryID,5,4),'
      '          mid(A.TerritoryID,5,5)'
      'from employeeterritories A, employeeterritories b, employeeterritories C')
    Left = 288
    Top = 144
  end
  object DataSource1: TDataSource
    DataSet = ADOQuery1
    Left = 320
    Top = 144
  end
  object ADOCommand1: TADOCommand
    CommandText =
      'select count(A.EmployeeID)'#13#10'from employeeterritories A, employeeterritories b, employeeterritories C'
    Connection = ADOConnection1
    Parameters = <>
    Left = 352
    Top = 144
  end
end
