// TEMPORARY seam to the file layer's prefix and file cache: forwards to SetFilePrefix,
// GetFilePrefix and FlushFileCache and notes each start-up call for the start-up order tests.
// Goes once the start-up test records those calls another way; callers then call the file
// layer directly.
#pragma once

namespace fileseam {

void SetFilePrefix(const char* pszPrefix);
const char* GetFilePrefix();
void FlushFileCache();

} // namespace fileseam
