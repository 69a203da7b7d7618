// The texts of the dialog templates' controls: (dialog id, control id) -> UTF-8 text. One entry per
// line, grouped by dialog; the order does not matter.
#include <map>
#include <utility>

#include "platform/dialog_texts.h"
#include "resources/resource_ids.h"

namespace {
// One row of the lookup: the pair (dialog, control) is the key and text is the value. Rows are
// only read, through Table, which copies the pair and the pointer into a map; the literal itself
// lives for the whole program, so the map never owns or frees it.
struct Entry {
  // The template id. IDD_SHARED_TEXTS is not a dialog of its own but the fallback group that
  // DialogText consults for every dialog when that dialog's own group has no row for a control.
  int dialog;
  // The control id, or IDT_CAPTION for the window title. Runs such as IDC_WEEK_MONDAY + 0..6 or
  // IDC_MONTH_JANUARY + 0..11 are keyed by the computed integer, so a control gets such a text
  // only when its id equals the base plus that offset.
  int control;
  // UTF-8, returned unchanged: line breaks, '&' mnemonic markers and half-width katakana reach the
  // caller exactly as written, and any conversion is left to the caller.
  const char* text;
};

// Rows may appear in any order because Table keys them by pair. Where a dialog has its own row for
// a control that the shared group also holds, its own row wins: for IDD_WIZ_SRV_DEST, IDC_NEW
// yields that page's own text, while any other dialog asking for IDC_NEW gets the shared wizard
// text. IDD_VARIABLE_ITEM has no IDOK row, so its OK button takes the shared one.
const Entry kTexts[] = {
// clang-format off
// Shared by several templates: the wizards' profile choice, the trigger pages' date and time.
{IDD_SHARED_TEXTS, IDC_NEW, "新規にプロファイルを作成(&C)"},
{IDD_SHARED_TEXTS, IDC_EXISTING, "既存のプロファイルを使用(&O)"},
{IDD_SHARED_TEXTS, IDC_HIDE_WIZARD, "ウィザードを非表示(&W)"},
{IDD_SHARED_TEXTS, IDC_PROFILE_LABEL, "プロファイル名(&P) :"},
{IDD_SHARED_TEXTS, IDC_WIZ_BROWSE, "参照(&R)..."},
{IDD_SHARED_TEXTS, IDT_PROFILE_GROUP, "プロファイルの指定"},
{IDD_SHARED_TEXTS, IDT_DATE_PROMPT, "このタスクを開始する日時を選択してください。"},
{IDD_SHARED_TEXTS, IDT_BEGIN_LABEL, "開始日(&D):"},
{IDD_SHARED_TEXTS, IDT_START_LABEL, "開始時刻(&T):"},
{IDD_SHARED_TEXTS, IDOK, "OK"},
{IDD_SHARED_TEXTS, IDCANCEL, "ｷｬﾝｾﾙ"},
// Deleting items.
{IDD_DELETE_ITEMS, IDT_CAPTION, "アイテムの削除"},
{IDD_DELETE_ITEMS, IDT_HEADING, "次のアイテムを削除します。"},
{IDD_DELETE_ITEMS, IDC_DELETE_NOTE, "削除後は「取り消し」をすることができません。"},
{IDD_DELETE_ITEMS, IDT_NAME_LABEL, "削除するアイテムの名前 : "},
{IDD_DELETE_ITEMS, IDOK, "削除(&D)"},
// Hiding the console.
{IDD_HIDE_WINDOW, IDT_CAPTION, "画面を隠す"},
{IDD_HIDE_WINDOW, IDC_SHOW_WHEN_FINISHED, "転送終了時にウィンドウを表示(&S)"},
{IDD_HIDE_WINDOW, IDC_PROTECT, "パスワードで保護(&R)"},
{IDD_HIDE_WINDOW, IDT_PASSWORD_LABEL, "パスワード(&P) :"},
{IDD_HIDE_WINDOW, IDC_CONFIRM_LABEL, "パスワードの確認(&C) :"},
// The console-setup wizard's pages.
{IDD_WIZ_TASK_WELCOME, IDT_HEADING, "コンソールウィザード"},
{IDD_WIZ_TASK_WELCOME, IDT_ABOUT_GROUP, "コンソールウィザードについて"},
{IDD_WIZ_TASK_WELCOME, IDT_EXPLANATION, "コンソールを使用するためには、いくつかの設定を行わなければなりません。\nこのウィザードを使用すると、必要な設定を確実に行うことができます。\n\n次回にコンソールを使用する場合には、プロファイルを開くことで、設定した内容を読み出すことができます。"},
{IDD_WIZ_SRV_COMPLETE, IDT_HEADING, "コンソールウィザードの終了"},
{IDD_WIZ_SRV_COMPLETE, IDT_ABOUT_GROUP, "プロファイルについて"},
{IDD_WIZ_SRV_COMPLETE, IDT_EXPLANATION, "作成したプロファイルは、メニューやツールバーから個別に操作することができます。"},
{IDD_WIZ_SRV_WELCOME, IDT_HEADING, "サーバープロファイルの作成"},
{IDD_WIZ_SRV_WELCOME, IDT_ABOUT_GROUP, "サーバープロファイルについて"},
{IDD_WIZ_SRV_WELCOME, IDT_EXPLANATION, "サーバープロファイルとは、ファイル転送対象のサーバー情報が記述されている設定ファイルです。\nサーバーコンソールは、この設定ファイルの情報をもとに、ファイルサーバーの一覧を作成し、表示されているサーバーの共有ディレクトリに接続します。\n\n初めてファイル転送を行う場合には、サーバープロファイルを作成してください。"},
{IDD_WIZ_SRV_GENERAL, IDT_HEADING, "GeneralProfileが設定されていません。GeneralProfileを設定してください。\n（通常は「既存のプロファイルを使用」を選択してください）"},
{IDD_WIZ_SRV_GENERAL, IDT_ABOUT_GROUP, "GeneralProfileについて"},
{IDD_WIZ_SRV_GENERAL, IDT_EXPLANATION, "GeneralProfileとは、Varnel Controlで使用する共通設定ファイルのことです。\nこの設定ファイルには、Varnel Controlが使用するサーバーのディレクトリ情報などが記述されています。\n\nサーバーコンソールは、GeneralProfileに記述されているディレクトリ一覧を使用します。"},
{IDD_WIZ_SRV_DEST, IDT_HEADING, "転送プロファイルの作成"},
{IDD_WIZ_SRV_DEST, IDT_ABOUT_GROUP, "転送プロファイルについて"},
{IDD_WIZ_SRV_DEST, IDT_EXPLANATION, "転送プロファイルとは、次の情報が記述されているファイルです。\n\n1) 同時接続ファイルサーバー数\n2) 転送エラー時の処理\n3) 転送ログ情報\n4) 転送元ファイルと転送先ディレクトリの情報"},
{IDD_WIZ_SRV_DEST, IDC_CHOICE_SEND, "送信用のプロファイルを新規に作成する(&S)"},
{IDD_WIZ_SRV_DEST, IDC_CHOICE_RECEIVE, "受信用のプロファイルを新規に作成する(&R)"},
{IDD_WIZ_SRV_DEST, IDC_NEW, "接続用のプロファイルを新規に作成する(C)"},
{IDD_WIZ_SRV_DEST2, IDT_HEADING, "転送ファイルの設定"},
{IDD_WIZ_SRV_DEST2, IDT_ABOUT_GROUP, "転送ファイルについて"},
{IDD_WIZ_SRV_DEST2, IDT_EXPLANATION, "ファイルを転送するためには、転送元ディレクトリと転送先ディレクトリを指定する必要があります。\n\nデフォルトの設定では、転送元の全てのファイルが転送先ディレクトリにコピーされます。\n\n詳細をチェックすると、次のような設定を行うことができます。\n\n1) ファイル名やファイルパターンを指定して転送する\n\n2) 転送先のファイルに状態によって転送するかどうかを判断する\n\n3) 転送先ファイルの属性が、読み込み専用やシステム属性でも強制にコピーする"},
{IDD_WIZ_DB_WELCOME, IDT_HEADING, "データベースプロファイルの作成"},
{IDD_WIZ_DB_WELCOME, IDT_ABOUT_GROUP, "データベースプロファイルについて"},
{IDD_WIZ_DB_WELCOME, IDT_EXPLANATION, "データベースプロファイルとは、インベントリ用のファイルからデータベースを作成するための設定ファイルです。\n"},
{IDD_WIZ_DB_SEARCH, IDT_HEADING, "インデックスの検出"},
{IDD_WIZ_DB_SEARCH, IDT_ABOUT_GROUP, "インデックスの検出について"},
{IDD_WIZ_DB_SEARCH, IDT_EXPLANATION, "データベースのインデックスを検出します。"},
{IDD_WIZ_DB_SEARCH, IDC_DB_SEARCH, "検索(&S)"},
{IDD_WIZ_DB_SEARCH, IDC_STOP, "中止(&P)"},
// The NT-console wizard and its search nodes.
{IDD_NT_WELCOME, IDT_HEADING, "Varnel Control コンソール for Windows NTの実行"},
{IDD_NT_WELCOME, IDT_SUBHEADING, "選択したアイテムのコンソールマップを作成します。"},
{IDD_NT_WELCOME, IDC_FILE_SERVERS, "ファイルサーバーを対象(&S)"},
{IDD_NT_WELCOME, IDC_INVENTORY, "インベントリを対象(&I)"},
{IDD_NT_SEARCH, IDT_HEADING, "対象とするコンピュータを選択してください。"},
{IDD_NT_SEARCH, IDC_NT_SEARCH, "検索開始(&S)"},
{IDD_NT_SEARCH, IDC_STOP, "中止(&P)"},
{IDD_NT_SEARCH, IDC_TARGETS, "対象(&T)..."},
{IDD_NT_NODE_LIST, IDT_CAPTION, "検索ノードの設定"},
{IDD_NT_NODE_LIST, IDC_NODE_ADD, "追加(&A)..."},
{IDD_NT_NODE_LIST, IDC_NODE_EDIT, "編集(&E)..."},
{IDD_NT_NODE_LIST, IDC_NODE_DELETE, "削除(&D)..."},
{IDD_NT_NODE, IDT_CAPTION, "検索するノード"},
{IDD_NT_NODE, IDC_KIND_SERVER, "サーバープロファイル(&S)"},
{IDD_NT_NODE, IDC_KIND_CATALOG, "カタログプロファイル(&C)"},
{IDD_NT_NODE, IDT_LOCATION_LABEL, "プロファイルの場所(&L) :"},
// The scheduling wizard's pages.
{IDD_WIZ_TASK_PROFILE, IDT_HEADING, "コンソールタスクを選択してください(&F)"},
{IDD_WIZ_TASK_PROFILE, IDT_NOTE, "コンソールタスクとは、サーバープロファイル、Generalプロファイルおよび転送プロファイルの関連付けを行うファイルです。\n\nコンソールタスクを作成していない場合は「転送」メニューの「ウィザード」より作成してください。"},
{IDD_WIZ_TASK_MAIN, IDT_HEADING, "タスク名を入力してください(&T)"},
{IDD_WIZ_TASK_MAIN, IDT_RUN_LABEL, "このタスクの実行:"},
{IDD_WIZ_TASK_MAIN, IDC_TASK_DAILY, "日単位(&D)"},
{IDD_WIZ_TASK_MAIN, IDC_TASK_DAILY + 1, "週単位(&W)"},
{IDD_WIZ_TASK_MAIN, IDC_TASK_DAILY + 2, "月単位(&M)"},
{IDD_WIZ_TASK_MAIN, IDC_TASK_DAILY + 3, "一回だけ実行(&O)"},
{IDD_WIZ_TASK_MAIN, IDC_TASK_RUN_NOW, "今すぐ実行(&C)"},
{IDD_WIZ_TASK_DAY, IDT_RUN_LABEL, "このタスクの実行:"},
{IDD_WIZ_TASK_DAY, IDC_DAY_DAILY, "毎日(&A)"},
{IDD_WIZ_TASK_DAY, IDC_DAY_WEEKDAYS, "平日(&W)"},
{IDD_WIZ_TASK_DAY, IDC_DAY_INTERVAL, "間隔(&E)"},
{IDD_WIZ_TASK_DAY, IDC_DAY_UNIT, "日に 1 回"},
{IDD_WIZ_TASK_WEEK, IDT_INTERVAL_LABEL, "間隔(&E)"},
{IDD_WIZ_TASK_WEEK, IDT_INTERVAL_UNIT, "週間に 1 回"},
{IDD_WIZ_TASK_WEEK, IDT_DAYS_LABEL, "曜日を選択してください:"},
{IDD_WIZ_TASK_WEEK, IDC_WEEK_MONDAY, "月(&M)"},
{IDD_WIZ_TASK_WEEK, IDC_WEEK_MONDAY + 1, "火(&Y)"},
{IDD_WIZ_TASK_WEEK, IDC_WEEK_MONDAY + 2, "水(&W)"},
{IDD_WIZ_TASK_WEEK, IDC_WEEK_MONDAY + 3, "木(&H)"},
{IDD_WIZ_TASK_WEEK, IDC_WEEK_MONDAY + 4, "金(&F)"},
{IDD_WIZ_TASK_WEEK, IDC_WEEK_MONDAY + 5, "土(&S)"},
{IDD_WIZ_TASK_WEEK, IDC_WEEK_MONDAY + 6, "日(&U)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_BY_DAY, "実行日(&D)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_BY_WEEK, "間隔(&H)"},
{IDD_WIZ_TASK_MONTH, IDT_MONTHS_LABEL, "実行する月:"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY, "1月(&J)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 1, "2月(&F)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 2, "3月(&M)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 3, "4月(&A)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 4, "5月(&Y)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 5, "6月(&U)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 6, "7月(&L)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 7, "8月(&G)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 8, "9月(&S)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 9, "10月(&O)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 10, "11月(&V)"},
{IDD_WIZ_TASK_MONTH, IDC_MONTH_JANUARY + 11, "12月(&E)"},
{IDD_WIZ_TASK_ACCOUNT, IDT_HEADING, "ユーザー名とパスワードを入力してください。このユーザーが開始したものとしてタスクが実行されます。"},
{IDD_WIZ_TASK_ACCOUNT, IDT_USER_LABEL, "ユーザー名(&A):"},
{IDD_WIZ_TASK_ACCOUNT, IDT_PASSWORD_LABEL, "パスワード(&P):"},
{IDD_WIZ_TASK_ACCOUNT, IDT_CONFIRM_LABEL, "パスワードの確認入力(&C):"},
{IDD_WIZ_TASK_ACCOUNT, IDT_NOTE, "パスワードが入力されないと、スケジュールタスクが実行されない場合があります。"},
{IDD_WIZ_TASK_FIN, IDT_HEADING, "スケジュールされたタスク:"},
{IDD_WIZ_TASK_FIN, IDT_SCHEDULE_LABEL, "このタスクの実行予定時間は次のとおりです:"},
{IDD_WIZ_TASK_FIN, IDT_NOTE, "[完了]をクリックすると、このタスクがスケジュールに追加されます。"},
// Deleting scheduled tasks.
{IDD_TASK_DELETE, IDT_CAPTION, "スケジュール削除"},
{IDD_TASK_DELETE, IDC_TASK_DELETE, "削除(&D)"},
{IDD_TASK_DELETE, IDC_TASK_REFRESH, "ﾘﾌﾚｯｼｭ(&R)"},
{IDD_TASK_DELETE, IDC_TASK_CLOSE, "閉じる(&C)"},
// The profile dialogs and pages (profiles/).
// The five buttons that every profile page's template holds.
{IDD_SHARED_TEXTS, IDC_OPEN, "開く(&O)..."},
{IDD_SHARED_TEXTS, IDC_SAVE, "保存(&S)..."},
{IDD_SHARED_TEXTS, IDC_ITEM_ADD, "追加(&A)..."},
{IDD_SHARED_TEXTS, IDC_ITEM_EDIT, "編集(&E)..."},
{IDD_SHARED_TEXTS, IDC_ITEM_DELETE, "削除(&D)..."},
// The server-list page.
{IDD_SERVER_PAGE, IDT_LOCATION_LABEL, "ｻｰﾊﾞｰﾌﾟﾛﾌｧｲﾙ :"},
// The general page.
{IDD_GENERAL_PAGE, IDT_LOCATION_LABEL, "GeneralProfile :"},
{IDD_GENERAL_PAGE, IDT_CONTROL_GROUP, "制御情報"},
{IDD_GENERAL_PAGE, IDT_NOTE, "すべてのｻｰﾊﾞｰで共通する情報を指定してください。"},
{IDD_GENERAL_PAGE, IDT_NET_TYPE_LABEL, "接続種別(&T) :"},
{IDD_GENERAL_PAGE, IDT_SUBNET_MASK_LABEL, "ｻﾌﾞﾈｯﾄﾏｽｸ(&S) :"},
{IDD_GENERAL_PAGE, IDC_ADVANCED, "高度な設定(&X)..."},
{IDD_GENERAL_PAGE, IDT_LIST_LABEL, "ｻｰﾊﾞｰのﾃﾞｨﾚｸﾄﾘ設定"},
// A common directory of the general profile.
{IDD_COMMON_DIR_ITEM, IDT_CAPTION, "共通ﾃﾞｨﾚｸﾄﾘ情報"},
{IDD_COMMON_DIR_ITEM, IDT_NAME_LABEL, "名前(&N) :"},
{IDD_COMMON_DIR_ITEM, IDT_DIRECTORY_GROUP, "ﾃﾞｨﾚｸﾄﾘ情報"},
{IDD_COMMON_DIR_ITEM, IDT_NOTE, "Varnel Controlがｲﾝｽﾄｰﾙされているﾌｧｲﾙｻｰﾊﾞｰ上のﾃﾞｨﾚｸﾄﾘを指定します。"},
{IDD_COMMON_DIR_ITEM, IDT_PATH_RULE, "このﾃﾞｨﾚｸﾄﾘはﾄﾞﾗｲﾌﾞ名を付ける必要はありませんが、絶対ﾊﾟｽを指定する必要があります。\n\n例 :\\Varne\\Bin32"},
{IDD_COMMON_DIR_ITEM, IDT_VALUE_LABEL, "ﾃﾞｨﾚｸﾄﾘ名(&S) :"},
{IDD_COMMON_DIR_ITEM, IDT_HINT_GROUP, "ﾋﾝﾄ"},
{IDD_COMMON_DIR_ITEM, IDT_HINT, "Varnel Controlは実行時に、このﾃﾞｨﾚｸﾄﾘにｱｸｾｽ可能かどうかを判断し、ｱｸｾｽ可能であれば、このﾃﾞｨﾚｸﾄﾘを使用します。\nｱｸｾｽができない場合には、ﾛｰｶﾙﾃﾞｨｽｸの環境で動作します。"},
// The advanced settings.
{IDD_ADVANCED, IDT_CAPTION, "高度な設定"},
{IDD_ADVANCED, IDT_IP_ADDRESS_GROUP, "IPｱﾄﾞﾚｽ取得定義"},
{IDD_ADVANCED, IDC_DISCARD_INI, "Discard.iniから情報を取得(&I)"},
{IDD_ADVANCED, IDT_DISCARD_SERVER_LABEL, "DiscardServer(&D) :"},
{IDD_ADVANCED, IDT_SERVER_PORT_LABEL, "ServerPort(&P) :"},
{IDD_ADVANCED, IDT_STARTUP_GROUP, "ｽﾀｰﾄｱｯﾌﾟ時に実行するﾌﾟﾛｸﾞﾗﾑ"},
{IDD_ADVANCED, IDT_COMMAND32_LABEL, "&32ﾋﾞｯﾄ用 :"},
{IDD_ADVANCED, IDT_COMMAND16_LABEL, "&16ﾋﾞｯﾄ用 :"},
{IDD_ADVANCED, IDT_LIST_LABEL, "変数定義"},
{IDD_ADVANCED, IDC_RESTORE, "標準設定(&S)"},
{IDD_ADVANCED, IDC_UNDO, "元に戻す(&R)"},
{IDD_ADVANCED, IDC_VARIABLE_ADD, "追加(&A)..."},
{IDD_ADVANCED, IDC_VARIABLE_EDIT, "編集(&E)"},
{IDD_ADVANCED, IDC_VARIABLE_DELETE, "削除(&D)..."},
// A variable of the advanced settings.
{IDD_VARIABLE_ITEM, IDT_CAPTION, "変数(Variables)定義"},
{IDD_VARIABLE_ITEM, IDT_NAME_LABEL, "名前(&N) :"},
{IDD_VARIABLE_ITEM, IDT_VARIABLE_GROUP, "変数(Variables)定義"},
{IDD_VARIABLE_ITEM, IDT_NOTE, "Varnel Controlの式を記述します。\n式にはVarnel Control関数を含めることもできます。"},
{IDD_VARIABLE_ITEM, IDT_CAUTION, "式を記述した場合には、その式が正しいかどうかを確認する必要があります。\n式が間違っている場合には、予想できない結果が生じます。"},
{IDD_VARIABLE_ITEM, IDT_VALUE_LABEL, "式(&V) :"},
{IDD_VARIABLE_ITEM, IDT_HINT_GROUP, "ﾋﾝﾄ"},
{IDD_VARIABLE_ITEM, IDT_HINT, "式が正しいかどうかは、VRNﾌｧｲﾙｴﾃﾞｨﾀを使用して確認することができます。"},
// Adding and editing servers.
{IDD_SERVER_LIST, IDT_CAPTION, "サーバーの追加"},
{IDD_SERVER_LIST, IDT_HEADING, "複数のサーバーの定義を変更したり、追加することができます。"},
{IDD_SERVER_LIST, IDT_LIST_LABEL, "対象サーバー"},
{IDD_SERVER_LIST, IDT_SHARE_NAME_LABEL, "共有名(&H) :"},
{IDD_SERVER_LIST, IDT_USER_LABEL, "アカウント(&A) :"},
{IDD_SERVER_LIST, IDT_PASSWORD_LABEL, "パスワード(&P) :"},
{IDD_SERVER_LIST, IDT_CONFIRM_LABEL, "パスワードの確認(&C) :"},
{IDD_SERVER_LIST, IDC_SERVER_NAME_LABEL, "サーバー名(&S) :"},
{IDD_SERVER_LIST, IDC_SRVLIST_ADD, "追加(&I)"},
{IDD_SERVER_LIST, IDC_SRVLIST_EDIT, "編集(&E)..."},
{IDD_SERVER_LIST, IDC_APPLY, "適用(&L)"},
{IDD_SERVER_LIST, IDC_SRVLIST_DELETE, "削除(&D)..."},
// The transfer-profile page.
{IDD_TRANSFER_PAGE, IDT_LOCATION_LABEL, "転送ﾌﾟﾛﾌｧｲﾙ :"},
{IDD_TRANSFER_PAGE, IDC_SEND, "サーバーへの送信(&X)"},
{IDD_TRANSFER_PAGE, IDC_RECEIVE, "サーバーからの受信(&R)"},
// An entry of the transfer profile: the name field is the source folder, the value field the target.
{IDD_TRANSFER_FILE_ITEM, IDT_CAPTION, "転送するファイル"},
{IDD_TRANSFER_FILE_ITEM, IDT_NAME_LABEL, "転送元ディレクトリ(&S) :"},
{IDD_TRANSFER_FILE_ITEM, IDC_BROWSE_SOURCE, "参照(&R)..."},
{IDD_TRANSFER_FILE_ITEM, IDC_SUBDIRS, "サブディレクトリも対象(&C)"},
{IDD_TRANSFER_FILE_ITEM, IDT_VALUE_LABEL, "転送先ディレクトリ(&T) :"},
{IDD_TRANSFER_FILE_ITEM, IDC_BROWSE_TARGET, "参照(&R)..."},
{IDD_TRANSFER_FILE_ITEM, IDC_ENTRY_DETAILS, "詳細(&I)"},
{IDD_TRANSFER_FILE_ITEM, IDT_FILES_GROUP, "転送するファイル"},
{IDD_TRANSFER_FILE_ITEM, IDC_ALL_FILES, "ディレクトリのすべてのファイルを転送(&A)"},
{IDD_TRANSFER_FILE_ITEM, IDC_USE_PATTERN, "転送するファイル名(パターン)(&P) : "},
{IDD_TRANSFER_FILE_ITEM, IDC_BROWSE_FILE, "参照(&E)..."},
{IDD_TRANSFER_FILE_ITEM, IDT_NOTE, "ファイル名を指定した場合には、*や?などのワイルドカードを使用することができます。"},
{IDD_TRANSFER_FILE_ITEM, IDT_CONDITION_GROUP, "ファイルを転送する条件"},
{IDD_TRANSFER_FILE_ITEM, IDC_COPY_ALWAYS, "常に転送(&A)"},
{IDD_TRANSFER_FILE_ITEM, IDC_COPY_IF_EXISTS, "転送先ディレクトリにファイルが存在する場合に転送(&B)"},
{IDD_TRANSFER_FILE_ITEM, IDC_COPY_IF_MISSING, "転送先ディレクトリにファイルが存在しない場合に転送(&N)"},
{IDD_TRANSFER_FILE_ITEM, IDC_SKIP_IF_NEWER, "新しいファイルが存在する場合には転送しない(&W)"},
{IDD_TRANSFER_FILE_ITEM, IDC_SKIP_IF_SAME, "サイズとタイムスタンプが同じ場合には転送しない(&D)"},
{IDD_TRANSFER_FILE_ITEM, IDC_OVERWRITE_READONLY, "読み込み専用、システム属性ファイルも上書き(&F)"},
// The transfer profile's generic settings.
{IDD_GENERIC_PAGE, IDT_THREADS_GROUP, "同時転送数"},
{IDD_GENERIC_PAGE, IDT_SERVER_COUNT_LABEL, "サーバー数(&T) :"},
{IDD_GENERIC_PAGE, IDT_THREADS_NOTE, "ファイルの転送を同時に行う数を指定します。\nこの数を大きくすると、ネットワーク負荷がかかる場合があります。"},
{IDD_GENERIC_PAGE, IDT_ERROR_GROUP, "エラー発生時の対応"},
{IDD_GENERIC_PAGE, IDC_GENERAL_STOP_ON_ERROR, "エラー発生時に処理を中止(&E)"},
{IDD_GENERIC_PAGE, IDT_ERROR_NOTE, "ファイルの転送が失敗した場合に、転送を中止するかどうかを指定します。"},
{IDD_GENERIC_PAGE, IDC_AUTO_EXIT, "転送終了時にアプリケーションを終了(&E)"},
// The transfer profile's log settings.
{IDD_LOG_PAGE, IDT_EVENTS_GROUP, "ログ取得対象のイベント"},
{IDD_LOG_PAGE, IDC_INFO, "一般情報(&I)"},
{IDD_LOG_PAGE, IDC_LOG_NOTICE, "注意情報(&N)"},
{IDD_LOG_PAGE, IDC_ERROR, "エラー情報(&E)"},
{IDD_LOG_PAGE, IDC_LOG_REPORT, "統計情報(&S)"},
{IDD_LOG_PAGE, IDT_NOTE, "一般情報を選択すると、全ファイルの転送情報が取得されますので注意してください。"},
{IDD_LOG_PAGE, IDT_LOG_SAVE_GROUP, "ログファイルの保存"},
{IDD_LOG_PAGE, IDC_AUTO_SAVE, "転送終了時にログを自動保存(&L)"},
{IDD_LOG_PAGE, IDT_LOG_FOLDER_LABEL, "ディレクトリ名(&D) :"},
{IDD_LOG_PAGE, IDC_LOG_BROWSE, "参照(&F)..."},
// The transfer dialogs and the server's pages (transfer/).
// The database dialogs and pages (database/).
// clang-format on
};

// Builds the (dialog, control) -> text map from kTexts on first use and hands back the same map on
// every later call; each lookup is then logarithmic in the number of rows.
const std::map<std::pair<int, int>, const char*>& Table() {
  // The function-local static is initialised once; the language runs that initialisation a single
  // time even when several threads reach it together, and the others wait until it is done.
  static const auto* table = [] {
    // Allocated with new and never deleted: no destructor runs at exit, so the reference Table
    // returns stays usable even from code that runs during static destruction.
    auto* t = new std::map<std::pair<int, int>, const char*>();
    // emplace leaves an existing key untouched, so if two rows share a (dialog, control) pair the
    // earlier row in kTexts is kept and the later one is dropped without any warning.
    for (const Entry& e : kTexts) t->emplace(std::make_pair(e.dialog, e.control), e.text);
    return t;
  }();
  // Callers get a reference to the one map, never a copy; the map is const, so nothing can change
  // it after it is built.
  return *table;
}

// Exact lookup in one group only; unlike DialogText it does no fallback and reports a miss as
// nullptr, which lets the caller tell a missing row from a present one.
const char* Find(int dialogId, int controlId) {
  // The braced pair converts to the std::pair<int, int> key type. Table() returns the same map
  // here and on the next line, so comparing this iterator against its end is valid.
  auto it = Table().find({dialogId, controlId});
  // Every row in kTexts holds a string literal, so a nullptr result here can only mean that the
  // pair has no row at all.
  return it == Table().end() ? nullptr : it->second;
}
}  // namespace

namespace plat {
// Resolves a control's text in two steps. Example: (IDD_DELETE_ITEMS, IDOK) finds the group's own
// row and returns its delete-button text; (IDD_DELETE_ITEMS, IDCANCEL) has no own row, falls back
// to (IDD_SHARED_TEXTS, IDCANCEL) and returns the shared cancel text; a control found in neither
// group returns an empty literal.
const char* DialogText(int dialogId, int controlId) {
  // The dialog's own row is tried first so that it overrides any shared row for the same control
  // id.
  if (const char* own = Find(dialogId, controlId)) return own;
  // Only the control id carries over to the shared group; when dialogId is already
  // IDD_SHARED_TEXTS this just repeats the first lookup and misses again.
  const char* shared = Find(IDD_SHARED_TEXTS, controlId);
  // The result is never null: a miss yields a static empty literal, so callers such as the dialog
  // code can pass it straight to a converter without a null check.
  return shared ? shared : "";
}
}  // namespace plat
