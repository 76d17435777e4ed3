#include "ProgressCtrl.h"
#include "Static.h"

const CRuntimeClass CStatic::classCStatic = {"CStatic", &CWnd::classCWnd};
const CRuntimeClass CProgressCtrl::classCProgressCtrl = {"CProgressCtrl", &CWnd::classCWnd};
