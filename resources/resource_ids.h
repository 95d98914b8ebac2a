/* The ids of the program's resources, of their controls and of the tray
   menu's commands: one list that the resource scripts and the code both
   include. Plain #define lines only (the resource compiler reads this, and so
   does the headless desktop's reader of the dialog templates). */
#pragma once

/* Icons (group icons of the program). */
#define IDI_WENDLOW 108             /* the program icon; normal and focus states, balloons, dialogs */
#define IDI_WENDLOW_NOT_LOGGING 109 /* grey outline: not logging */
#define IDI_WENDLOW_ATTENTION 123   /* red dot: error, feed updated */
#define IDI_WENDLOW_FOCUS 129       /* blue dot: focus progress, timer */

/* Dialogs. */
#define IDD_TROUBLESHOOTING 118
#define IDD_ASSISTANT 124

/* Troubleshooting dialog (118). */
#define IDC_SUPPORT_INFO 1009
#define IDC_OPEN_CONFIG_DIRECTORY 1015
#define IDC_COPY_TO_CLIPBOARD 1039
#define IDC_SEND_DEBUG_LOG 1041
#define IDC_DEBUG_LOG_LOCATION 1054
#define IDC_LOG_SCAN 1056
#define IDC_LOG_DEBUG 1057
#define IDC_LOG_USER_INTERFACE 1058
#define IDC_LOG_NETWORK 1059
#define IDC_LOG_SERVICE 1060
#define IDC_LOG_URL_CAPTURING 1062
#define IDC_LOG_ERRORS 1063
#define IDC_LOG_WARNINGS 1064
#define IDC_LOG_CTOR_DTOR 1065
#define IDC_LOG_USER1 1066
#define IDC_LOG_USER2 1067
#define IDC_LOG_USER3 1068
#define IDC_LOG_USER4 1069
#define IDC_CONTACT_SUPPORT 1215
#define IDC_IDLE_TIME 1216
#define IDC_OS_USER 1217
#define IDC_MACHINE_NAME 1219
#define IDC_APP_NAME 1222
#define IDC_SUPPORT_LABEL 1223
#define IDC_APP_VERSION 1224
#define IDC_WINDOW_TITLE 1225
#define IDC_EXTENDED_INFO 1228
#define IDC_SSL_STATUS 1230
#define IDC_URL_SOURCE 1231
#define IDC_CLICK_OPENS_ASSISTANT 1232
#define IDC_CLICK_OPENS_MENU 1233

/* Assistant window (124): the fallback panel, hidden until shown. */
#define IDC_PANEL_ICON 311
#define IDC_PANEL_TITLE 312
#define IDC_PANEL_BODY 313
#define IDC_PANEL_DETAIL 314
#define IDC_PANEL_PROGRESS 315
#define IDC_PANEL_DOWNLOAD_LINK 316
#define IDC_PANEL_SIGN_IN_LINK 317
#define IDC_PANEL_PRIMARY 318
#define IDC_PANEL_SECONDARY 319

/* Tray menu commands (they arrive as command messages at the Assistant window). */
#define IDM_QUIT 40002
#define IDM_PAUSE_15_MINUTES 40003
#define IDM_PAUSE_1_HOUR 40004
#define IDM_PAUSE_UNTIL_TOMORROW 40005
#define IDM_GO_TO_DASHBOARD 40006
#define IDM_HELP_CENTER 40012
#define IDM_CHECK_FOR_UPDATES 40013
#define IDM_REFRESH_ASSISTANT 40023
#define IDM_OPEN_TROUBLESHOOTING 40025
#define IDM_LOG_OUT 40026
#define IDM_FOCUS_15_MINUTES 40027
#define IDM_FOCUS_30_MINUTES 40028
#define IDM_FOCUS_1_HOUR 40029
#define IDM_FOCUS_2_HOURS 40030
#define IDM_FOCUS_CUSTOM 40031
#define IDM_STOP_FOCUS_SESSION 40032
#define IDM_UNPAUSE 40033
#define IDM_STRICT_FOCUS 40034
#define IDM_START_TIMER 40035
#define IDM_LOG_IN 40036
#define IDM_OPEN_ASSISTANT 40037
#define IDM_STOP_TIMER 40038
