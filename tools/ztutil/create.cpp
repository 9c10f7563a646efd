// ztutil create FILE [KIND]
#include <cstdio>

#include "data/package_files.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

int cmd_create(const Args& args) {
  if (args.empty() || args.size() > 2) return fail("usage: ztutil create FILE [KIND]");
  const std::string& path = args[0];
  // Without KIND the last part of the path decides: "demo/zt1" is created as zt1, while
  // "demo/copy" needs the kind as second argument.
  std::string kind = args.size() == 2 ? args[1] : kind_of_path(path);
  // Checked before anything is created, so a mistyped kind leaves no file behind and the message
  // lists the valid ones.
  if (find_package_file(kind) == nullptr) {
    std::string kinds;
    for (const FileDefinition& def : package_file_definitions()) kinds += (kinds.empty() ? "" : ", ") + def.kind;
    return fail("\"" + kind + "\" is not one of the package's files; name the kind: ztutil create FILE KIND, " +
                "KIND one of " + kinds);
  }
  int status = create_package_file(path, kind, false);
  if (status != 0) return fail("cannot create " + path + ": " + status_words(status));
  std::printf("created %s (%s)\n", path.c_str(), kind.c_str());
  return 0;
}

}  // namespace zt::ztutil
