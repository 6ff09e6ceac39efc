#include "platform/path_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/run_time_error.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The DOS name of the host entry `host` of folder `dir`, if DOS sees it.
std::optional<std::string> dos_name_of(const fs::path& dir, const std::string& host, ShortNameCache& cache) {
  if (shows_as_itself(host)) return to_upper(host);
  auto entries = host_entries(dir);
  if (!entries) return std::nullopt;
  for (const auto& [dos, entry] : folder_names(dir, *entries, cache).host_by_dos)
    if (entry == host) return dos;
  return std::nullopt;
}

// True when `host`, a path inside the drive folder `root` (itself without
// links, see normalised_folder), really lies in that folder.
bool lies_inside(const fs::path& root, const fs::path& host) {
  std::string r = root.string();
  std::string h = host.string();
  return r == "/" || h == r || h.rfind(r + "/", 0) == 0;
}

// Where the symlink `link` really leads, links resolved to the end, even
// when its target does not exist yet (a file created through a dangling
// link lands at its target).
fs::path link_destination(fs::path link) {
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return link;
    if (target.is_relative()) target = link.parent_path() / target;
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (ec) return target.lexically_normal();
    struct stat st;
    if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return resolved;
    link = resolved;  // a dangling link at the end of the chain
  }
  return link;  // a loop: the caller's open fails on it anyway
}

}  // namespace

bool host_is_directory(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool host_exists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::optional<std::vector<std::string>> host_entries(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

FolderNames folder_names(const fs::path& dir, const std::vector<std::string>& entries, ShortNameCache& cache) {
  auto& handed_out = cache[dir.string()];
  FolderNames names = dos_names_of(entries, handed_out);
  handed_out.clear();
  for (const auto& [dos, host] : names.host_by_dos)
    if (dos != to_upper(host)) handed_out[host] = dos;
  return names;
}

std::optional<std::string> find_entry(const fs::path& dir, std::string_view name, ShortNameCache& cache) {
  if (!is_valid_dos_name(name)) return std::nullopt;
  std::string caps = to_upper(name);
  if (host_exists(dir / caps)) return caps;  // the capitals form wins anyway
  auto entries = host_entries(dir);
  if (!entries) {
    if (errno == EACCES || errno == EPERM)
      throw RunTimeError(error_code::permission_denied, dir.string());
    return std::nullopt;
  }
  FolderNames names = folder_names(dir, *entries, cache);
  auto found = names.host_by_dos.find(caps);
  if (found == names.host_by_dos.end()) return std::nullopt;
  return found->second;
}

void refuse_if_outside(const fs::path& root, const fs::path& entry) {
  struct stat st;
  if (::lstat(entry.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  if (!lies_inside(root, link_destination(entry)))
    throw RunTimeError(error_code::permission_denied, entry.string() + " leads outside its drive");
}

Walk walk(const fs::path& root, const std::vector<std::string>& components, ShortNameCache& cache) {
  Walk w;
  w.host = root;
  if (!host_is_directory(root)) return w;
  for (const auto& component : components) {
    if (!host_is_directory(w.host)) return w;
    auto found = find_entry(w.host, component, cache);
    if (!found) {
      w.stopped_in_directory = true;
      return w;
    }
    w.host /= *found;
    w.names.push_back(*found);
    w.dos_names.push_back(to_upper(component));
    refuse_if_outside(root, w.host);
  }
  w.complete = true;
  return w;
}

Walk walk_to_folder(const fs::path& root, const std::vector<std::string>& components, ShortNameCache& cache,
                    std::string_view shown) {
  Walk w = walk(root, components, cache);
  if (!w.complete || !host_is_directory(w.host)) throw RunTimeError(error_code::path_not_found, std::string(shown));
  return w;
}

ParentFolder parent_folder(const fs::path& root, DosPath path, ShortNameCache& cache, std::string_view shown) {
  if (path.components.empty()) throw RunTimeError(error_code::bad_file_name, std::string(shown));
  std::string name = std::move(path.components.back());
  path.components.pop_back();
  return {walk_to_folder(root, path.components, cache, shown).host, std::move(name)};
}

fs::path normalised_folder(const fs::path& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(folder, ec);
  if (ec) p = folder.lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? fs::path("/") : fs::path(s);
}

std::optional<std::vector<std::string>> components_inside(const fs::path& root, const fs::path& host,
                                                          ShortNameCache& cache) {
  if (!lies_inside(root, host)) return std::nullopt;
  std::vector<std::string> components;
  fs::path folder = root;
  for (const auto& part : host.lexically_relative(root)) {
    std::string s = part.string();
    if (s.empty() || s == ".") continue;
    auto name = dos_name_of(folder, s, cache);
    if (!name) return std::nullopt;
    components.push_back(*name);
    folder /= s;
  }
  return components;
}

}  // namespace platform
