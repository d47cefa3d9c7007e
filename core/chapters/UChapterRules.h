#pragma once

// The chapter engine's rules and what they find, in one include: the rules
// (ChapterRule.h), the heading patterns (HeadingPattern.h), the heading search
// (HeadingSearch.h), the smart rule's reading of a line (HeadingLines.h) and the chapter
// list the split can be given back with rows unticked (ChapterList.h).

#include "core/chapters/ChapterList.h"
#include "core/chapters/ChapterRule.h"
#include "core/chapters/HeadingLines.h"
#include "core/chapters/HeadingPattern.h"
#include "core/chapters/HeadingSearch.h"
