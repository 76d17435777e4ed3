// The dialog template of the main window holds the web-browser control's
// placeholder: a control whose class is the control's class id in braces.
// Creating such a dialog fails (Wine shows it: CreateDialog returns null)
// unless a window class of exactly that name exists, so a plain class of
// that name is registered before any dialog is created. The web page
// control later destroys the placeholder and takes its place.
#pragma once

#define BROWSER_PLACEHOLDER_CLASS "{8856F961-340A-11D0-A96B-00C04FD705A2}"

// Registers the plain placeholder class once per process; safe to repeat.
bool RegisterBrowserPlaceholderClass();
