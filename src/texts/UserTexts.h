// Every text the user sees in a message box or the status line, and the
// boxes' captions. Narrow texts are in the ANSI code page (936); texts with
// printf fields are formats.
#pragma once

// Captions.
constexpr char kCaptionWarning[] = "WARNING!";
constexpr char kCaptionError[] = "ERROR!";
constexpr char kCaptionNotice[] = "提示!";
constexpr char kCaptionException[] = "异常";
constexpr char kCaptionUninstaller[] = "卸载程序";
constexpr char kCaptionUninstallFailed[] = "卸载失败";

// Status line of the main window.
constexpr char kStatusIdle[] = "请选择进入游戏";
constexpr char kStatusDownloading[] = "微端下载中...";
constexpr char kStatusInstalling[] = "微端安装中...";

// The launch.
constexpr char kManifestFailed[] = "配置文件下载错误,请重新运行程序";
// A server delivered a manifest, but no release statement verified it.
constexpr char kReleaseNotVerified[] = "游戏版本无法验证,请稍后重新运行程序";
constexpr char kDownloadFailed[] = "资源下载错误,请稍后重新运行程序";
constexpr char kPackageMissing[] = "文件错误";
constexpr char kPackageCheckFailed[] = "文件验证错误";
constexpr char kPackageDownloadFailed[] = "文件下载错误, 请重新下载";
// A leftover package or partial file in the start folder that another
// program holds open: %s is its name.
constexpr char kLeftoverInUseFormat[] = "文件%s被其他程序占用,无法替换,请关闭该程序后重新运行程序";
constexpr char kInstallFailed[] = "游戏安装失败,请检查磁盘空间后重新运行程序";
constexpr char kLauncherNotStarted[] = "游戏启动失败,请重新运行程序";
// Another launcher holds the one-launcher lock and shows no window here.
constexpr char kLauncherElsewhere[] = "另一个登录器正在运行,请关闭它后重新运行程序";
// Fields: the folder, the system's error code.
constexpr char kFolderNotMadeFormat[] = "创建目录%s失败,错误代码=%u";

// The output file.
constexpr char kDiskFull[] = "磁盘空间不足";
constexpr char kFileNotCreated[] = "创建文件失败";
constexpr char kFileNotOpened[] = "打开文件失败";
constexpr char kFileNotMapped[] = "映射文件失败";

// The uninstaller.
constexpr char kGameRunning[] = "游戏正在运行中，请先退出游戏！";
constexpr char kUninstallConfirm[] = "确定卸载游戏？";
constexpr char kUninstallDone[] = "卸载完成";
constexpr char kUninstallFilesRemain[] = "部分文件无法删除,请退出游戏后重新运行卸载程序";
constexpr char kUninstallNotStarted[] = "卸载失败，请重试？";
// Fields: the program's path, the temp copy's path, the system's error code.
constexpr char kCopyFailedFormat[] =
    "CopyFile Error!!! processFilePath=%s, tmpFilePath=%s errorno=%d";
