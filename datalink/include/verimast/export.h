// Symbol export for the crane data link.
//
// The link is built as a static library and linked into the tracker's shared
// library, which exports exactly the names marked VERIMAST_API (everything else
// is hidden). Programs linking the static library directly see plain symbols.
#pragma once

#if defined(_WIN32)
#if defined(VERIMAST_BUILDING_DLL)
#define VERIMAST_API __declspec(dllexport)
#elif defined(VERIMAST_USING_DLL)
#define VERIMAST_API __declspec(dllimport)
#else
#define VERIMAST_API
#endif
#define VERIMAST_CALL __cdecl
#else
#define VERIMAST_API __attribute__((visibility("default")))
#define VERIMAST_CALL
#endif
