// Every text the user sees in a message box or the status line, and the
// boxes' captions, in UTF-16, so they read the same on every system's code
// page; texts with printf fields are formats (%ls for a wide field).
#pragma once

// Captions.
constexpr wchar_t kCaptionWarning[] = L"WARNING!";
constexpr wchar_t kCaptionError[] = L"ERROR!";
constexpr wchar_t kCaptionNotice[] = L"提示!";
constexpr wchar_t kCaptionException[] = L"异常";
constexpr wchar_t kCaptionUninstaller[] = L"卸载程序";
constexpr wchar_t kCaptionUninstallFailed[] = L"卸载失败";

// Status line of the main window.
constexpr wchar_t kStatusIdle[] = L"请选择进入游戏";
constexpr wchar_t kStatusDownloading[] = L"微端下载中...";
constexpr wchar_t kStatusChecking[] = L"微端校验中...";
constexpr wchar_t kStatusInstalling[] = L"微端安装中...";

// The launch.
constexpr wchar_t kManifestFailed[] = L"配置文件下载错误,请重新运行程序";
// A server delivered a manifest, but no release statement verified it.
constexpr wchar_t kReleaseNotVerified[] = L"游戏版本无法验证,请稍后重新运行程序";
// The proxy the network settings name asks for a login the program cannot
// give (Basic, or a Windows login it refuses).
constexpr wchar_t kProxyLoginRefused[] = L"代理服务器要求登录,无法连接,请检查网络设置";
constexpr wchar_t kDownloadFailed[] = L"资源下载错误,请稍后重新运行程序";
constexpr wchar_t kPackageMissing[] = L"文件错误";
constexpr wchar_t kPackageCheckFailed[] = L"文件验证错误";
constexpr wchar_t kPackageDownloadFailed[] = L"文件下载错误, 请重新下载";
// A leftover package or partial file in the start folder that another
// program holds open: %ls is its name.
constexpr wchar_t kLeftoverInUseFormat[] = L"文件%ls被其他程序占用,无法替换,请关闭该程序后重新运行程序";
constexpr wchar_t kInstallFailed[] = L"游戏安装失败,请检查磁盘空间后重新运行程序";
constexpr wchar_t kLauncherNotStarted[] = L"游戏启动失败,请重新运行程序";
// Another launcher holds the one-launcher lock and shows no window here.
constexpr wchar_t kLauncherElsewhere[] = L"另一个登录器正在运行,请关闭它后重新运行程序";
// Fields: the folder, the system's error code.
constexpr wchar_t kFolderNotMadeFormat[] = L"创建目录%ls失败,错误代码=%u";

// The output file.
constexpr wchar_t kDiskFull[] = L"磁盘空间不足";
constexpr wchar_t kFileNotCreated[] = L"创建文件失败";
constexpr wchar_t kFileNotOpened[] = L"打开文件失败";
constexpr wchar_t kFileNotMapped[] = L"映射文件失败";

// The uninstaller.
constexpr wchar_t kGameRunning[] = L"游戏正在运行中，请先退出游戏！";
constexpr wchar_t kUninstallConfirm[] = L"确定卸载游戏？";
constexpr wchar_t kUninstallDone[] = L"卸载完成";
constexpr wchar_t kUninstallFilesRemain[] = L"部分文件无法删除,请退出游戏后重新运行卸载程序";
constexpr wchar_t kUninstallNotStarted[] = L"卸载失败，请重试？";
// Fields: the program's path, the temp copy's path, the system's error code.
constexpr wchar_t kCopyFailedFormat[] =
    L"CopyFile Error!!! processFilePath=%ls, tmpFilePath=%ls errorno=%d";
