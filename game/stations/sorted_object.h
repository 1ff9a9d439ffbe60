// Everything drawn in depth order on the restaurant floor: the level draws its sorted objects
// in ascending GetSortValue (signed), so smaller values end up behind later ones.
#pragma once

class TSortedObject {
public:
    virtual int GetSortValue() = 0;
    virtual void Draw() = 0;
};
