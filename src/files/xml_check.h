// A well-formedness check of XML text for the lines that name damage: the tree reader itself
// accepts anything, so a broken file would otherwise be read without a word.
#pragma once

#include <string>

// The first place where the text is not a nest of elements, as "line N: what is wrong";
// empty when none is found. Several top-level elements, entities and encodings are not
// checked: the reader takes them as they come.
std::string qzFindXmlFault(char const* text, unsigned long size);
