// The skinned window from the real resources, without the launcher behind
// it: both caption buttons, both bars, the three labels. The demo tool shows
// it so the look can be checked by eye; the screenshot tests drive it.
#pragma once

#include <string>

#include "ui/ImageDialog.h"
#include "ui/ProgressST.h"
#include "ui/TransparentBitmapButton.h"
#include "ui/TransparentStatic.h"

struct SkinDemoState {
    int activityPercent = 40;
    int downloadPercent = 70;
    std::wstring status = L"微端下载中...";
};

class CSkinDemoDlg : public CImageDialog {
public:
    explicit CSkinDemoDlg(const SkinDemoState& state = SkinDemoState());

    CTransparentBitmapButton m_btnClose;
    CTransparentBitmapButton m_btnMinimize;
    CTransparentBitmapButton m_btnStart;
    CTransparentBitmapButton m_btn1034;
    CProgressST m_activityBar;
    CProgressST m_downloadBar;
    CTransparentStatic m_lblStatus;
    CTransparentStatic m_lblActivityPercent;
    CTransparentStatic m_lblDownloadPercent;

    const CImage& Background() const { return m_background; }

protected:
    int OnCreate(LPCREATESTRUCTW cs) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void LayoutBars();
    void LayoutLabels();

    SkinDemoState m_state;
};
