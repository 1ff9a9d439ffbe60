/*
 * Hands out class ids from 1 upwards, in order of first request.
 */
#include "files/asset.h"

int qzNewClassId() {
    static int sLastId = 0;
    return ++sLastId;
}

int TAsset::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}
