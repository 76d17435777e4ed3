// The web page control of a dialog: a web page view used as an ordinary
// child control. It is created over a placeholder control and takes its id
// and rectangle; the browser's host callbacks go, through a site of its own
// making, to a handler object that the owner names; navigation to "app:"
// links becomes numbered commands for that handler; and the URL of the last
// document that finished loading is kept for the owner. The page runs in an
// elevated process, so it may go only to http and https addresses, and it
// opens no window and saves no file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/PrivateText.h"
#include "web/DocHostOccManager.h"
#include "web/HtmlScript.h"
#include "web/HtmlView.h"
#include "web/Html_Host_Handlers.h"

class CHtmlCtrl : public CHtmlView, public CHtmlScript {
public:
    CHtmlCtrl();
    ~CHtmlCtrl() override = default;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCHtmlCtrl; }
    static const CRuntimeClass classCHtmlCtrl;

    // Replaces the parent's child window `id` with this control (same id and
    // rectangle), whose host callbacks go to `handler` (not owned). FALSE
    // when the parent has no such child: then nothing has changed.
    BOOL CreateOverPlaceholder(UINT id, CWnd* parent, CHtml_Host_Handlers* handler);
    // Makes the site manager on first use and registers it module-wide, then
    // creates the view. The handler must be set before.
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context = nullptr) override;
    // The browser's site comes from this control's manager.
    BOOL CreateControlSite(COleControlContainer* container, COleControlSite** site, UINT id,
                           REFCLSID clsid) override;

    // A copy of the URL of the last document or frame that finished loading;
    // empty before the first and after ClearCompletedUrl.
    std::string GetCompletedUrl() const;
    // Wipes the completed URL: once the session it may carry is passed on.
    void ClearCompletedUrl();

    // The text behind "app:": its leading number and the text behind its
    // first "@" (else " ") go to the handler's OnAppLink.
    virtual void DispatchAppLink(const char* text);

    void OnBeforeNavigate2(LPCSTR url, DWORD flags, LPCSTR targetFrameName,
                           const std::vector<BYTE>& postedData, LPCSTR headers,
                           BOOL* cancel) override;
    void OnDocumentComplete(LPCSTR url) override;
    void OnNewWindow(BOOL* cancel) override;
    void OnFileDownload(BOOL activeDocument, BOOL* cancel) override;

    // The completed URL holds at most this many characters; a longer URL
    // is not kept at all (the completed URL becomes empty).
    static const size_t kCompletedUrlCapacity = 1023;

protected:
    void OnDestroy() override;
    int OnMouseActivate(HWND topLevel, UINT hitTest, UINT message) override;
    void PostNcDestroy() override;

    CHtml_Host_Handlers* m_handler = nullptr;
    CDocHostOccManager* m_siteManager = nullptr;  // never deleted: registered module-wide
    bool m_createdOverPlaceholder = false;
    // The player's session once logged in: on the heap and out of a crash
    // dump, not in this object, which lives on the main thread's stack.
    CPrivateText m_completedUrl{kCompletedUrlCapacity};
};
