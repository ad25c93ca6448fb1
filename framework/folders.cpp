/*
 * Builds the paths the tool works in: special folders taken from a replaceable lookup, the program
 * folder, the tool's subfolder below a special folder and a per-process temporary folder. It also
 * creates and deletes folder trees. Most path functions format into a large scratch buffer and
 * check the length against kPLT_MaxPathLength before copying into the caller's kPLT_PathSize
 * buffer. PLT_SpecialPath and PLT_TemporaryFolder work in UTF-8, and the other path functions use
 * UTF-16. Every special-folder lookup goes through gSource, so tests can replace it.
 */
#include "folders.h"

#include <cstring>
#include <iterator>

#include "app_registry.h"
#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/os/os.h"
#include "foundation/text.h"

namespace {

constexpr int kCsidl[] = {0x00, 0x23, 0x1C, 0x2E, 0x05};

// Any index outside 0..4 gives false before kCsidl is read, and callers then fall back to the
// program folder.
bool SystemSpecialFolder(int index, char* out, size_t capacity) {
  return index >= 0 && index < 5 && FND_OsSpecialFolder(kCsidl[index], out, capacity);
}

PLT_SpecialFolderSource gSource = SystemSpecialFolder;

template <typename Char>
void Backslashes(Char* text) {
  // Rewrites in place up to the terminator, so the text must be zero-terminated.
  for (; *text != 0; ++text)
    if (*text == Char('/')) *text = Char('\\');
}

// Creates every level of path (UTF-16), outermost first.
bool CreateLevels(const char16_t* path) {
  char16_t partial[kPLT_PathSize];
  size_t length = FND_TextLength(path);
  // A path that cannot fit the prefix buffer with its terminator fails before any folder is
  // created.
  if (length >= kPLT_PathSize) return false;
  // Creates each prefix that ends just before a separator, then the full path. For "C:\A\B", i=2
  // is skipped because it names only the drive, i=4 creates "C:\A" and i=7 (the end) creates
  // "C:\A\B". The first failure stops the walk.
  for (size_t i = 1; i <= length; ++i) {
    if (i < length && path[i] != u'\\' && path[i] != u'/') continue;
    if (path[i - 1] == u':') continue;  // "C:" is a drive
    std::memcpy(partial, path, i * sizeof(char16_t));
    partial[i] = 0;
    if (!FND_OsCreateFolder(partial)) return false;
  }
  return true;
}

bool TooLong(size_t length, char16_t* out) {
  // Lengths up to 510 pass. Anything longer clears out and records PLT_LOC_ERR_PATH_TOO_COMPLEX. A
  // negative format result cast to size_t becomes huge and is rejected the same way.
  if (length <= kPLT_MaxPathLength) return false;
  out[0] = 0;
  FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
  return true;
}

}  // namespace

void PLT_SetSpecialFolderSourceForTesting(PLT_SpecialFolderSource source) {
  gSource = source != nullptr ? source : SystemSpecialFolder;
}

bool PLT_ProgramRelativePath(const char16_t* name, char16_t* out) {
  char16_t copy[kPLT_PathSize * 2];
  int length = FND_Format(copy, std::size(copy), u"%ls", name != nullptr ? name : u"");
  if (TooLong(size_t(length), out)) return false;
  bool rooted = false;
#ifndef _WIN32
  rooted = copy[0] == u'/';  // a POSIX absolute path
#endif
  Backslashes(copy);
  // A name counts as absolute for a POSIX root, a "\\" prefix, or a ':' before the first
  // backslash, e.g. "C:\x" or "D:file". Absolute names are copied unchanged.
  bool absolute = rooted || (copy[0] == u'\\' && copy[1] == u'\\');
  for (const char16_t* p = copy; !absolute && *p != 0 && *p != u'\\'; ++p)
    if (*p == u':') absolute = true;
  if (absolute) {
    FND_TextCopy(out, kPLT_PathSize, copy);
    return true;
  }
  char16_t result[kPLT_PathSize * 3];
  // The program folder is joined with no separator added, so "Languages" becomes "<program
  // folder>Languages".
  length = FND_Format(result, std::size(result), u"%hs%ls", PLT_ProgramFolder(), copy);
  if (length < 0 || TooLong(size_t(length), out)) return false;
  FND_TextCopy(out, kPLT_PathSize, result);
  return true;
}

void PLT_CutToFolder(char16_t* path) {
  // cut starts at path, so a name without separators becomes empty; "a\b\c.txt" becomes "a\b".
  char16_t* cut = path;
  for (char16_t* p = path; *p != 0; ++p)
    if (*p == u'\\' || *p == u'/') cut = p;
  *cut = 0;
}

void PLT_DialogStartFolder(const char16_t* remembered, char16_t* out) {
  bool isFolder = false;
  if (remembered != nullptr && remembered[0] != 0) {
    // A remembered path that exists but is a file is treated like a missing one.
    if (FND_OsPathExists(remembered, &isFolder) && isFolder) {
      FND_TextCopy(out, kPLT_PathSize, remembered);
      return;
    }
    FND_RecordErrorSilently(PLT_LOC_ERR_NOT_FOUND, remembered);
  }
  PLT_ToolPath(kPLT_FolderDocuments, u"", out);
}

bool PLT_ToolPath(int index, const char16_t* relative, char16_t* out) {
  char folder[kPLT_PathSize * 2];
  // Without a special folder, the name goes below the program folder and the tool subfolder is not
  // added.
  if (!gSource(index, folder, sizeof folder)) return PLT_ProgramRelativePath(relative, out);
  char16_t name[kPLT_PathSize * 2];
  FND_Format(name, std::size(name), u"%ls", relative != nullptr ? relative : u"");
  Backslashes(name);
  char16_t result[kPLT_PathSize * 4];
  int length = name[0] != 0
                   ? FND_Format(result, std::size(result), u"%hs\\%hs\\%ls", folder, kPLT_ToolFolder, name)
                   : FND_Format(result, std::size(result), u"%hs\\%hs", folder, kPLT_ToolFolder);
  if (length < 0 || TooLong(size_t(length), out)) return false;
  FND_TextCopy(out, kPLT_PathSize, result);
  return true;
}

bool PLT_SpecialPath(int index, const char* relative, char* out) {
  out[0] = 0;
  if (index < 0 || index >= 5) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  const char* name = relative != nullptr ? relative : "";
  char folder[kPLT_PathSize * 2];
  char result[kPLT_PathSize * 4];
  int length;
  // Index 0 always uses the program folder plus the name. For 1..4, an unknown special folder also
  // gives the program folder, but the name is dropped.
  if (index == 0 || !gSource(index, folder, sizeof folder))
    length = FND_Format(result, sizeof result, "%s%s", PLT_ProgramFolder(), index == 0 ? name : "");
  else if (name[0] != 0)
    length = FND_Format(result, sizeof result, "%s\\%s", folder, name);
  else
    length = FND_Format(result, sizeof result, "%s", folder);
  if (length < 0 || size_t(length) > kPLT_MaxPathLength) {
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  FND_TextCopy(out, kPLT_PathSize, result);
  return true;
}

bool PLT_EnsureToolFolder(int index) {
  char16_t path[kPLT_PathSize];
  if (!PLT_ToolPath(index, u"", path)) return false;
  if (!CreateLevels(path)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, path);
    return false;
  }
  return true;
}

bool PLT_TemporaryFolder(char* out) {
  out[0] = 0;
  char common[kPLT_PathSize * 2];
  if (!gSource(kPLT_FolderCommonData, common, sizeof common)) FND_TextCopy(common, sizeof common, PLT_ProgramFolder());
  char result[kPLT_PathSize * 4];
  // The process id keeps concurrent instances apart, e.g. process 4242 gets "...\Temp\p4242".
  int length = FND_Format(result, sizeof result, "%s\\%s\\Temp\\p%u", common, kPLT_ToolFolder,
                          unsigned(FND_OsProcessId()));
  if (length < 0 || size_t(length) > kPLT_MaxPathLength) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  char16_t wide[kPLT_PathSize];
  // The folders are created from a UTF-16 copy, while out receives the UTF-8 path.
  if (FND_Utf8ToUtf16(wide, kPLT_PathSize, result) < 0 || !CreateLevels(wide)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, wide);
    return false;
  }
  FND_TextCopy(out, kPLT_PathSize, result);
  return true;
}

namespace {

struct TreeContext {
  const char16_t* folder;
  bool ok;
};

void DeleteEntry(const char16_t* name, bool isFolder, void* context) {
  auto* tree = static_cast<TreeContext*>(context);
  char16_t path[kPLT_PathSize * 2];
  if (!FND_FormatBounded(path, std::size(path), u"%ls\\%ls", tree->folder, name)) {
    tree->ok = false;
    return;
  }
  // The delete runs before && reads ok, so entries after a failure are still attempted. Subfolders
  // recurse through PLT_DeleteFolderTree.
  tree->ok = (isFolder ? PLT_DeleteFolderTree(path) : FND_OsDeleteFile(path)) && tree->ok;
}

}  // namespace

bool PLT_DeleteFolderTree(const char16_t* folder) {
  TreeContext tree{folder, true};
  // If listing fails, nothing is deleted. Otherwise the folder removal is attempted even after
  // failed entries, and the result is then false.
  if (!FND_OsListFolder(folder, DeleteEntry, &tree)) return false;
  return FND_OsRemoveFolder(folder) && tree.ok;
}
