// The key texts and helpers that the profile's source files share.
#pragma once

#include "base/str.h"

class TXmlNode;

extern char const* const kMyDinerNode;
extern char const* const kMyDinersHolder;
extern char const* const kModelName;
extern char const* const kLastLevelStr;
extern char const* const kLevelScoreStr;
extern char const* const kLevelExpertStr;
extern char const* const kLevelUpgradesStr;
extern char const* const kClothingName;
extern char const* const kClothingColor;
extern char const* const kWaiterClothingName;
extern char const* const kWaiterClothingColor;

// A new identifier as "%x%x%x%x" of the platform's four GUID words.
str qzFormatGUID();
// Parses a stored document's text form (TXmlNode::AsString) into the document; an empty or
// unreadable text leaves it without elements.
void qzParseStoredXml(TXmlNode* document, str const& text);
