#include "platform/path_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/host_changes.h"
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

namespace {

// `folder` + "/" + `name`, for a folder that may be the host root.
std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// find_entry for a folder given as a string; `entry` gets the lstat of
// the entry found, `path` its host path. Costs one lstat when the entry's
// name is in capitals, as every name this stand-in creates is.
std::optional<std::string> find_entry_in(const std::string& dir, std::string_view name, ShortNameCache& cache,
                                         struct stat& entry, std::string& path) {
  if (!is_valid_dos_name(name)) return std::nullopt;
  std::string caps = to_upper(name);
  path = joined(dir, caps);
  if (::lstat(path.c_str(), &entry) == 0) return caps;  // the capitals form wins anyway
  if (errno == ENOTDIR) return std::nullopt;  // `dir` is no folder: nothing to read
  auto entries = host_entries(dir);
  if (!entries) {
    if (errno == EACCES || errno == EPERM)
      throw RunTimeError(error_code::permission_denied, dir);
    return std::nullopt;
  }
  FolderNames names = folder_names(dir, *entries, cache);
  auto found = names.host_by_dos.find(caps);
  if (found == names.host_by_dos.end()) return std::nullopt;
  path = joined(dir, found->second);
  if (::lstat(path.c_str(), &entry) != 0) return std::nullopt;  // gone meanwhile
  return found->second;
}

}  // namespace

std::optional<std::string> find_entry(const fs::path& dir, std::string_view name, ShortNameCache& cache) {
  struct stat entry;
  std::string path;
  return find_entry_in(dir.string(), name, cache, entry, path);
}

void refuse_if_outside(const fs::path& root, const fs::path& entry) {
  struct stat st;
  if (::lstat(entry.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  if (!lies_inside(root, link_destination(entry)))
    throw RunTimeError(error_code::permission_denied, entry.string() + " leads outside its drive");
}

namespace {

// The key of the folder of the first `count` components in a FolderCache.
std::string folder_key(const std::string& root, const std::vector<std::string>& components, std::size_t count) {
  std::string key = root;
  key += '\0';
  for (std::size_t i = 0; i < count; ++i) {
    for (char c : components[i]) key += to_upper(c);
    key += '\\';
  }
  return key;
}

// The cache as it stands now: emptied when the host's folders may have
// changed since it was filled.
FolderCache& current(FolderCache& folders) {
  if (folders.changes != host_changes()) {
    folders.folders.clear();
    folders.changes = host_changes();
  }
  return folders;
}

// One step of a walk: `component` looked up in the folder `host` (known to
// be one), the walk extended by it. False when it is not there.
bool step(Walk& w, std::string& host, const fs::path& root, const std::string& component, ShortNameCache& cache,
          bool& linked) {
  struct stat entry;
  std::string path;
  auto found = find_entry_in(host, component, cache, entry, path);
  if (!found) return false;
  host = std::move(path);
  w.names.push_back(*found);
  w.dos_names.push_back(to_upper(component));
  linked = S_ISLNK(entry.st_mode);
  if (linked) {
    refuse_if_outside(root, host);
    if (::stat(host.c_str(), &entry) != 0) {  // dangling, or a loop: it leads nowhere (yet)
      entry = {};
      w.facts_error = errno;
    }
  }
  w.facts = entry;
  return true;
}

}  // namespace

// One lstat per component: the entry found tells whether the next
// component's folder is one (links alone take more looks), and the drive
// folder itself is looked at only when a name is not found in it. With a
// FolderCache, a path whose folder a walk found before starts there. The
// host path is built as a string, and made a path once at the end.
Walk walk(const fs::path& root, const std::vector<std::string>& components, ShortNameCache& cache,
          FolderCache* folders) {
  Walk w;
  w.host = root.native();
  if (components.empty()) {
    struct stat st;
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return w;
    w.complete = true;
    w.facts = st;
    return w;
  }
  const std::string& root_text = root.native();
  bool linked = false;
  if (folders && components.size() >= 2) {
    auto& known = current(*folders).folders;
    const auto found = known.find(folder_key(root_text, components, components.size() - 1));
    if (found != known.end()) {
      std::string host = found->second.host;
      w.names = found->second.names;
      w.dos_names = found->second.dos_names;
      const FolderCache::Folder& folder = found->second;
      if (step(w, host, root, components.back(), cache, linked)) {
        w.host = host;
        w.complete = true;
        return w;
      }
      // Not there. When the folder is still the one found before, the name
      // is not in it; else the walk from the drive's folder tells.
      struct stat st;
      if (::lstat(folder.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == folder.device &&
          st.st_ino == folder.inode) {
        w.host = host;
        w.stopped_in_directory = true;
        return w;
      }
      known.clear();
      w = Walk{};
    }
  }
  std::string host = root_text;
  bool in_folder = true;  // `host` is a folder; the drive's, unless a look below says otherwise
  bool through_links = false;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (!in_folder) {
      w.host = host;
      return w;
    }
    if (!step(w, host, root, components[i], cache, linked)) {
      w.stopped_in_directory = w.names.empty() ? host_is_directory(root) : true;
      w.host = host;
      return w;
    }
    in_folder = S_ISDIR(w.facts.st_mode);
    through_links = through_links || linked;
    if (folders && in_folder && !through_links)
      current(*folders).folders.try_emplace(
          folder_key(root_text, components, i + 1),
          FolderCache::Folder{host, w.names, w.dos_names, w.facts.st_dev, w.facts.st_ino});
  }
  w.host = host;
  w.complete = true;
  return w;
}

Walk walk_to_folder(const fs::path& root, const std::vector<std::string>& components, ShortNameCache& cache,
                    std::string_view shown, FolderCache* folders) {
  Walk w = walk(root, components, cache, folders);
  if (!w.complete || !S_ISDIR(w.facts.st_mode)) throw RunTimeError(error_code::path_not_found, std::string(shown));
  return w;
}

ParentFolder parent_folder(const fs::path& root, std::vector<std::string> components, ShortNameCache& cache,
                           std::string_view shown, FolderCache* folders) {
  if (components.empty()) throw RunTimeError(error_code::bad_file_name, std::string(shown));
  std::string name = std::move(components.back());
  components.pop_back();
  return {walk_to_folder(root, components, cache, shown, folders).host, std::move(name)};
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
