// Resource and control ids of the program, named by kind:
// IDD_ dialog templates, IDC_ controls, IDR_PNG_ pictures of type "PNG",
// IDB_ bitmaps, IDI_ icons, IDS_ strings, IDM_ menu commands.
#pragma once

#define IDD_VARNEL_DIALOG 102

// Controls of the main window's dialog; the close button is IDCANCEL (2).
#define IDC_BTN_CLOSE 2
#define IDC_PROGRESS_DOWNLOAD 1000
#define IDC_PROGRESS_ACTIVITY 1001
#define IDC_WEB_PAGE 1031
#define IDC_BTN_MINIMIZE 1032
#define IDC_BTN_START 1033
#define IDC_BTN_1034 1034
#define IDC_LBL_STATUS 1035
#define IDC_LBL_ACTIVITY_PERCENT 1037
#define IDC_LBL_DOWNLOAD_PERCENT 1038

// Pictures, resource type "PNG".
#define RT_PNG_NAME "PNG"
#define IDR_PNG_BACKGROUND 4
#define IDR_PNG_CLOSE_NORMAL 142
#define IDR_PNG_CLOSE_HOVER 144
#define IDR_PNG_CLOSE_PRESSED 145
#define IDR_PNG_CLOSE_DISABLED 146
#define IDR_PNG_MINIMIZE_NORMAL 148
#define IDR_PNG_MINIMIZE_HOVER 149
#define IDR_PNG_MINIMIZE_PRESSED 150

// The progress bars' pattern: 24 bits per pixel, 378 x 14.
#define IDB_PROGRESS_PATTERN 1001

#define IDI_MAINFRAME 128

// "关于 Varnel(&A)...", the system menu item's text.
#define IDS_ABOUTBOX 101
// The system menu item's command id.
#define IDM_ABOUTBOX 0x0010
