/*
 * Looks for a named scene file, first as given and then with each known extension, and reports it
 * when none is found.
 */
#include "levels/scene_files.h"

#include "base/debug.h"
#include "files/file.h"

bool SceneFileExists(str name) {
    int query = name.find('?');
    // "wall?x" is looked up as "wall"; a name with nothing before the "?" counts as missing.
    str file = query >= 0 ? name.substr(0, query) : name;
    if (file.length() == 0) {
        return false;
    }
    if (TFile::Exists(file)) {
        return true;
    }
    for (char const* extension : {".png", ".jpg", ".anm", ".xml", ".lua"}) {
        if (TFile::Exists(file + extension)) {
            return true;
        }
    }
    return false;
}

void ReportSceneFile(char const* what, str name) {
    if (!SceneFileExists(name)) {
        WriteDbg("Restaurant scene: the %s %s is missing; the scene draws without it", what,
                 name.c_str() ? name.c_str() : "");
    }
}
