// Stand-in for the text layout: only the switch that the configuration turns on.
#pragma once

class TTextGraphic {
public:
    static bool mLegacyLineWrap;
};
