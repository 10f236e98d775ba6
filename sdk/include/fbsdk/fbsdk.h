// The host SDK for plug-ins: include this one header.
//
// Errors are reported by results and by lines on the host trace (FBTrace);
// the host never aborts because of a plug-in. Everything runs on the host's
// one thread: property callbacks, idle jobs, evaluation.
#pragma once

#include <fbsdk/fbcore.h>
#include <fbsdk/fbplug.h>
#include <fbsdk/fbanimation.h>
#include <fbsdk/fbscene.h>
#include <fbsdk/fbconstraint.h>
#include <fbsdk/fbmanipulator.h>
#include <fbsdk/fbui.h>
#include <fbsdk/fbapp.h>
#include <fbsdk/fblibrary.h>
