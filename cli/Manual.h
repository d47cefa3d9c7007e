#pragma once

// The bash completion and the man page's generated parts, made from the commands'
// declarations at build time (data/txt-cli-docs.cpp writes them).

#include <string>

namespace txt::cli {

/// The whole bash completion script for txtsplitter-cli.
std::string BashCompletion();

/// The man page's SYNOPSIS lines, one per command, in roff.
std::string ManSynopsis();

/// The man page's OPTIONS entries, in roff: each option once, with the commands that take
/// it.
std::string ManOptions();

/// `page` with the lines `.\" synopsis` and `.\" options` replaced by ManSynopsis() and
/// ManOptions().
std::string FillManPage(const std::string& page);

}  // namespace txt::cli
