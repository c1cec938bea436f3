// The folder listing of a run: the entries of a folder whose names match
// "*.xml" without regard to letter case (hidden entries and sub-folders
// included), in the order NTFS enumerates them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavolux {

// Names (not paths) of the matching entries of `pasta`; empty when the folder
// does not exist or cannot be read. Order: on Windows, the file system's own
// (NTFS's); elsewhere NTFS's emulated: names compared after upper-casing
// ASCII letters, byte by byte, ties broken by the exact name.
std::vector<std::string> ListarXML(const std::string& pasta);

// True when `a` comes before `b` in that emulated order.
bool AntesNaOrdemNTFS(std::string_view a, std::string_view b);

// True when `nome` ends in `sufixo` (".xml"), ASCII letters compared without
// regard to case.
bool TerminaEmSemCaixa(std::string_view nome, std::string_view sufixo);

}  // namespace tavolux
