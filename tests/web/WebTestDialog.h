// The test dialog: a browser-control placeholder like the main window's.
#pragma once

#define IDD_WEB_TEST 200
#define IDC_TEST_PLACEHOLDER 1031
#define IDC_TEST_LABEL 1040
