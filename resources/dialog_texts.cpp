// The texts of the dialog templates' controls: (dialog id, control id) -> UTF-8 text. One entry per
// line, grouped by dialog; the order does not matter.
#include <map>
#include <utility>

#include "platform/dialog_texts.h"
#include "resources/resource_ids.h"

namespace {
struct Entry {
  int dialog;
  int control;
  const char* text;
};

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
// The transfer dialogs and the server's pages (transfer/).
// A server's own dialog.
{IDD_SERVER_ITEM, IDT_CAPTION, "ｻｰﾊﾞｰ情報"},
{IDD_SERVER_ITEM, IDT_NAME_LABEL, "名前(&N) :"},
{IDD_SERVER_ITEM, IDT_CONNECTION_GROUP, "接続情報"},
{IDD_SERVER_ITEM, IDT_CONNECTION_NOTE, "Varnel Controlがｲﾝｽﾄｰﾙされている共有をUNCパスで指定します。"},
{IDD_SERVER_ITEM, IDT_SHARE_LABEL, "共有名(&S) :\n(UNCパス)"},
{IDD_SERVER_ITEM, IDT_LOGIN_GROUP, "ﾛｸﾞｲﾝ情報"},
{IDD_SERVER_ITEM, IDT_LOGIN_NOTE, "次の情報でｻｰﾊﾞｰに接続します。"},
{IDD_SERVER_ITEM, IDT_USER_LABEL, "ｱｶｳﾝﾄ(&A) :"},
{IDD_SERVER_ITEM, IDT_PASSWORD_LABEL, "ﾊﾟｽﾜｰﾄﾞ(&P) :"},
{IDD_SERVER_ITEM, IDT_CONFIRM_LABEL, "ﾊﾟｽﾜｰﾄﾞの確認(&C) :"},
// The server's page of its property sheet.
{IDD_SERVER_PROFILE_PAGE, IDT_NAME_LABEL, "名前(&N) :"},
{IDD_SERVER_PROFILE_PAGE, IDT_CONNECTION_GROUP, "接続情報"},
{IDD_SERVER_PROFILE_PAGE, IDT_CONNECTION_NOTE, "Varnel Controlがインストールされている共有をUNCパスで指定します。"},
{IDD_SERVER_PROFILE_PAGE, IDT_SHARE_FORM, "\\\\サーバー名\\共有名"},
{IDD_SERVER_PROFILE_PAGE, IDT_SHARE_LABEL, "共有名(&S) :\n(UNCパス)"},
{IDD_SERVER_PROFILE_PAGE, IDT_LOGIN_GROUP, "ログイン情報"},
{IDD_SERVER_PROFILE_PAGE, IDT_LOGIN_NOTE, "次の情報でサーバーに接続します。\n\nこの情報を入力しない場合には、現在のログオン名とパスワードが使用されます。"},
{IDD_SERVER_PROFILE_PAGE, IDT_USER_LABEL, "アカウント(&A) :"},
{IDD_SERVER_PROFILE_PAGE, IDT_PASSWORD_LABEL, "パスワード(&P) :"},
{IDD_SERVER_PROFILE_PAGE, IDT_CONFIRM_LABEL, "パスワードの確認(&C) :"},
// The volume page.
{IDD_VOLUME_INFO_PAGE, IDT_VOLUME_PATH_LABEL, "ボリュームのパス :"},
{IDD_VOLUME_INFO_PAGE, IDT_VOLUME_NAME_LABEL, "ボリューム名(&V) :"},
{IDD_VOLUME_INFO_PAGE, IDT_SERIAL_NUMBER_LABEL, "シリアル番号(&S) :"},
{IDD_VOLUME_INFO_PAGE, IDT_NAME_LENGTH_LABEL, "ファイル名最大長(&M) :"},
{IDD_VOLUME_INFO_PAGE, IDT_FILE_SYSTEM_LABEL, "ファイルシステム名(&F) :"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_CASE_PRESERVED, "ファイル名の大文字/小文字の違いを保存"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_CASE_SENSITIVE, "ファイル名の大文字/小文字の違いを区別"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_UNICODE, "Unicodeファイル名をサポート"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_ACL, "アクセス制御リスト(ACL)をサポート"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_FILE_COMPRESSION, "ファイル圧縮をサポート"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_COMPRESSED, "圧縮ボリューム"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_ENCRYPTION, "暗号化ファイルシステム(EFS)をサポート"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_OBJECT_IDS, "オブジェクトIDをサポート"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_REPARSE_POINTS, "リパースポイントをサポート"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_SPARSE_FILES, "スパースファイルをサポート"},
{IDD_VOLUME_INFO_PAGE, IDC_VOLUME_DISK_QUOTAS, "ディスク使用量の割り当てをサポート"},
// The disk page.
{IDD_DISK_SPACE_PAGE, IDT_FOLDER_LABEL, "ディレクトリ名 :"},
{IDD_DISK_SPACE_PAGE, IDT_TOTAL_SIZE_LABEL, "総容量(&C) :"},
{IDD_DISK_SPACE_PAGE, IDT_FREE_SIZE_LABEL, "空き容量(&F) :"},
{IDD_DISK_SPACE_PAGE, IDT_BYTES_UNIT, "バイト"},
// The server's log page and a log line's dialog.
{IDD_SERVER_LOG_PAGE, IDC_LOG_CLEAR, "消す(&C)..."},
{IDD_SERVER_LOG_PAGE, IDC_LOG_SAVE, "保存(&S)..."},
{IDD_SERVER_LOG_PAGE, IDC_LOG_LOAD, "読み込み(&L)..."},
{IDD_LOG_INFO, IDT_CAPTION, "ログ情報"},
{IDD_LOG_INFO, IDT_LOG_LEVEL_LABEL, "ログ種別 :"},
{IDD_LOG_INFO, IDT_LOG_TIME_LABEL, "ログ取得日時 :"},
{IDD_LOG_INFO, IDT_LOG_EVENT_GROUP, "発生したイベント"},
{IDD_LOG_INFO, IDT_LOG_SUBJECT_GROUP, "イベントが発生したリソース名"},
{IDD_LOG_INFO, IDT_LOG_DETAIL_GROUP, "対象リソースで発生したイベントの詳細"},
// The start dialog; its subclasses' templates share the controls that the base builds.
{IDD_START_COPY, IDT_CAPTION, "ファイル転送の開始"},
{IDD_START_COPY, IDC_EXIT_WHEN_DONE, "転送終了時にアプリケーションを終了(&A)"},
{IDD_START_COPY, IDC_START_DETAILS, "詳細(&D)"},
{IDD_START_COPY, IDT_WHEN_GROUP, "実行時間の設定"},
{IDD_START_COPY, IDC_AT_ONCE, "すぐに実行(&N)"},
{IDD_START_COPY, IDC_AT_TIME, "時間を指定して実行(&O)"},
{IDD_START_COPY, IDC_CHOOSE_TIME, "時間指定(&S)..."},
{IDD_START_COPY, IDT_TRANSFER_GROUP, "ファイル転送の設定"},
{IDD_START_COPY, IDT_THREADS_LABEL, "同時接続数(&T) : "},
{IDD_START_COPY, IDC_START_STOP_ON_ERROR, "エラー発生時に処理を中止(&E)"},
{IDD_START_COPY, IDC_PROFILE_SETTINGS, "詳細設定(&C)..."},
// The start-time page.
{IDD_SCHEDULE_PAGE, IDT_RUN_TIME_GROUP, "実行する時刻"},
{IDD_SCHEDULE_PAGE, IDT_HOUR_UNIT, "時(&H)"},
{IDD_SCHEDULE_PAGE, IDT_MINUTE_UNIT, "分(&I)"},
{IDD_SCHEDULE_PAGE, IDT_CLOCK_LABEL, "現在の時刻 :"},
{IDD_SCHEDULE_PAGE, IDT_RUN_DAY_GROUP, "実行する日にち"},
{IDD_SCHEDULE_PAGE, IDC_TODAY, "今日(&N)"},
{IDD_SCHEDULE_PAGE, IDC_TOMORROW, "明日(&R)"},
{IDD_SCHEDULE_PAGE, IDC_DATE, "日付を指定(&O) :"},
{IDD_SCHEDULE_PAGE, IDT_YEAR_UNIT, "年(&Y)"},
{IDD_SCHEDULE_PAGE, IDT_MONTH_UNIT, "月(&M)"},
{IDD_SCHEDULE_PAGE, IDT_DAY_UNIT, "日(&D)"},
{IDD_SCHEDULE_PAGE, IDT_NOTE, "既に経過した日時は指定できません。これから先の日時を指定してください。"},
// The database dialogs and pages (database/).
// The key list page.
{IDD_DATABASE_PAGE, IDT_LOCATION_LABEL, "ﾃﾞｰﾀﾍﾞｰｽﾌﾟﾛﾌｧｲﾙ :"},
{IDD_DATABASE_PAGE, IDC_ITEM_DELETE, "除外(&X)..."},
{IDD_DATABASE_PAGE, IDC_ADD_ALL, "全て追加(&V)"},
{IDD_DATABASE_PAGE, IDC_MOVE_TOP, "先頭(&T)"},
{IDD_DATABASE_PAGE, IDC_MOVE_UP, "上(&U)"},
{IDD_DATABASE_PAGE, IDC_MOVE_DOWN, "下(&D)"},
{IDD_DATABASE_PAGE, IDC_MOVE_BOTTOM, "末尾(&L)"},
// A key of the database profile.
{IDD_CATALOG_ITEM, IDT_CAPTION, "アイテムの設定"},
{IDD_CATALOG_ITEM, IDT_HEADING, "データベースにエクスポートするアイテムの設定を行います。"},
{IDD_CATALOG_ITEM, IDT_EXTRACT_GROUP, "抽出するアイテム"},
{IDD_CATALOG_ITEM, IDT_NAME_LABEL, "キー名(&K) : "},
{IDD_CATALOG_ITEM, IDT_ALIAS_LABEL, "表示名(&D) :"},
{IDD_CATALOG_ITEM, IDC_KEY_REPORT, "レポートに表示(&R)"},
{IDD_CATALOG_ITEM, IDT_REPORT_NOTE, "抽出したアイテムをリストにレポートに表示するには、メモリを必要とします。\n必要最小限のアイテムのみ表示するようにしてください。"},
{IDD_CATALOG_ITEM, IDT_DATABASE_GROUP, "データベースの設定"},
{IDD_CATALOG_ITEM, IDT_DATA_TYPE_LABEL, "データタイプ(&T) :"},
{IDD_CATALOG_ITEM, IDC_SPECIFY_LENGTH, "データ長を指定(&L)"},
{IDD_CATALOG_ITEM, IDC_COMPUTE_LENGTH, "データ長を計算(&C)"},
{IDD_CATALOG_ITEM, IDT_DATA_TYPE_NOTE, "できるだけデータのタイプは、適切な型を指定するようにしてください。\n適切な型を指定しない場合には、データ検索に影響がでる場合があります。"},
// The creation-definition page.
{IDD_DB_CONFIG_PAGE, IDC_CREATE, "データベースを作成(&C)"},
{IDD_DB_CONFIG_PAGE, IDT_DATA_SOURCE_GROUP, "データソース"},
{IDD_DB_CONFIG_PAGE, IDC_USER_DS, "ユーザーデータソース(&U)"},
{IDD_DB_CONFIG_PAGE, IDC_SYSTEM_DS, "システムデータソース(&Y)"},
{IDD_DB_CONFIG_PAGE, IDC_DSN_LABEL, "データソース名(&D) :"},
{IDD_DB_CONFIG_PAGE, IDC_FOLDER_LABEL, "出力ディレクトリ(&O) :"},
{IDD_DB_CONFIG_PAGE, IDC_DS_BROWSE, "参照(&C)..."},
{IDD_DB_CONFIG_PAGE, IDC_DESCRIPTION_LABEL, "説明(&P) :"},
{IDD_DB_CONFIG_PAGE, IDT_TABLE_GROUP, "テーブル"},
{IDD_DB_CONFIG_PAGE, IDC_TABLE_LABEL, "テーブル名(&T) :"},
{IDD_DB_CONFIG_PAGE, IDC_NO_HEADER, "ヘッダの記述を抑止(&H)"},
{IDD_DB_CONFIG_PAGE, IDT_NOTE, "catalog.tab以外のテーブル名を付けると、インベントリ参照プログラムからは使用することができなくなります。"},
// The installed-database page.
{IDD_DB_DELETE_PAGE, IDC_DB_DELETE, "削除(&D)..."},
{IDD_DB_DELETE_PAGE, IDC_CONFIGURE, "構成(&C)..."},
// The input page.
{IDD_DB_INPUT_PAGE, IDT_INPUT_DIR_LABEL, "ディレクトリ(&D) :"},
{IDD_DB_INPUT_PAGE, IDC_INPUT_BROWSE, "参照(&R)..."},
{IDD_DB_INPUT_PAGE, IDT_INPUT_FILE_LABEL, "ファイル名(&F) :"},
{IDD_DB_INPUT_PAGE, IDT_FORMAT_GROUP, "ファイルの形式"},
{IDD_DB_INPUT_PAGE, IDT_NOTE, "入力するファイルの形式をして指定することができます。"},
{IDD_DB_INPUT_PAGE, IDC_CATALOG_FORMAT, "カタログプロファイル(catalog.ini)形式(&G)"},
{IDD_DB_INPUT_PAGE, IDC_INI_FORMAT, "INIファイル形式(&I)"},
{IDD_DB_INPUT_PAGE, IDC_ALL_SECTIONS, "全てのセクションを対象(&A)"},
{IDD_DB_INPUT_PAGE, IDC_SECTION_LABEL, "対象セクション名(&S) :"},
// The start of a database run.
{IDD_START_CREATE, IDT_CAPTION, "データベース作成の開始"},
{IDD_START_CREATE, IDC_EXIT_WHEN_DONE, "検索終了時にアプリケーションを終了(&A)"},
{IDD_START_CREATE, IDT_DATABASE_GROUP, "データベースの設定"},
{IDD_START_CREATE, IDT_KEY_COUNT_LABEL, "アイテムの件数 :"},
{IDD_START_CREATE, IDT_KEY_COUNT_UNIT, "件"},
{IDD_START_CREATE, IDT_INPUT_DIR_LABEL, "入力ディレクトリ(&I) : "},
{IDD_START_CREATE, IDT_INPUT_FILE_LABEL, "入力ファイル名(&F) : "},
{IDD_START_CREATE, IDT_OUTPUT_DIR_LABEL, "出力ディレクトリ(&U) : "},
{IDD_START_CREATE, IDT_TABLE_NAME_LABEL, "テーブル名(&B) : "},
{IDD_START_CREATE, IDC_START_STOP_ON_ERROR, "エラー発生時に処理を中止(&E)"},
{IDD_START_CREATE, IDC_PROFILE_SETTINGS, "詳細設定(&C)..."},
// Searching an item.
{IDD_ITEM_SEARCH, IDT_CAPTION, "検索"},
{IDD_ITEM_SEARCH, IDT_DATA_SOURCE_LABEL, "データソース名(&S) :"},
{IDD_ITEM_SEARCH, IDT_TABLE_NAME_LABEL, "テーブル名(&T) :"},
{IDD_ITEM_SEARCH, IDT_ITEM_LABEL, "検索するアイテム名(&I) :"},
// clang-format on
};

const std::map<std::pair<int, int>, const char*>& Table() {
  static const auto* table = [] {
    auto* t = new std::map<std::pair<int, int>, const char*>();
    for (const Entry& e : kTexts) t->emplace(std::make_pair(e.dialog, e.control), e.text);
    return t;
  }();
  return *table;
}

const char* Find(int dialogId, int controlId) {
  auto it = Table().find({dialogId, controlId});
  return it == Table().end() ? nullptr : it->second;
}
}  // namespace

namespace plat {
const char* DialogText(int dialogId, int controlId) {
  if (const char* own = Find(dialogId, controlId)) return own;
  const char* shared = Find(IDD_SHARED_TEXTS, controlId);
  return shared ? shared : "";
}
}  // namespace plat
