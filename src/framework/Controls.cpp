/*
 * Links the runtime class records of two controls to CWnd's record.
 */
#include "framework/ProgressCtrl.h"
#include "framework/Static.h"

const CRuntimeClass CStatic::classCStatic = {"CStatic", &CWnd::classCWnd};
const CRuntimeClass CProgressCtrl::classCProgressCtrl = {"CProgressCtrl", &CWnd::classCWnd};
