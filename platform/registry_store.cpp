/*
 * Holds the registry tree in memory and turns it to and from its line-based text form. Serialize
 * walks the tree depth first and writes one K line per key, followed by that key's S or D value
 * lines. Parse reads such text back with ParseLines, which rebuilds the same tree by resolving
 * each K line's path from the root. Node lookups compare names with cp932::EqualsNoCase, so the
 * stored names keep their case.
 */
#include "platform/registry_store.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cp932.h"

namespace plat::reg::detail {
namespace {
constexpr std::string_view kHeader = "varnel-registry 1";
constexpr std::string_view kEnd = "end";

template <class List, class NameOf>
auto FindByName(List& list, std::string_view name, NameOf nameOf) {
  return std::find_if(list.begin(), list.end(),
                      [&](auto& item) { return cp932::EqualsNoCase(nameOf(item), name); });
}

// Escapes control bytes, the space, '%' and 0x7F as %XX, with hex digits in upper case, so a field
// never holds a blank. For example, a space becomes %20 and '%' becomes %25; every other byte,
// including a cp932 lead or trail byte, is copied as it is.
void AppendField(std::string& out, std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  out += " :";
  for (unsigned char c : bytes) {
    if (c <= 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses AppendField. It rejects a field without the leading ':', a '%' with fewer than two
// characters after it, and a non-hex digit after '%'.
bool DecodeField(std::string_view field, std::string& out) {
  if (field.empty() || field.front() != ':') return false;
  out.clear();
  for (std::size_t i = 1; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return false;
    int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Splits on each single space, so adjacent spaces give empty fields. The result always has at
// least one element, because the loop runs once even for an empty line, which makes f[0] in
// ParseLines always valid.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos <= line.size()) {
    std::size_t sp = line.find(' ', pos);
    if (sp == std::string_view::npos) sp = line.size();
    fields.push_back(line.substr(pos, sp - pos));
    pos = sp + 1;
  }
  return fields;
}

// The root is written as a bare "K", because the path is empty at the top call. The path vector is
// pushed and popped around each child so that every K line carries the full path from the root.
void SerializeNode(const Node& node, std::vector<std::string>& path, std::string& out) {
  out += 'K';
  for (const std::string& name : path) AppendField(out, name);
  out += '\n';
  for (const Value& v : node.values) {
    out += v.type == ValueType::Dword ? 'D' : 'S';
    AppendField(out, v.name);
    if (v.type == ValueType::Dword) out += ' ' + std::to_string(v.number);
    else AppendField(out, v.text);
    out += '\n';
  }
  for (const auto& child : node.children) {
    path.push_back(child->name);
    SerializeNode(*child, path, out);
    path.pop_back();
  }
}

// Every K line restarts at the root and creates any missing keys along its path. This means a file
// that names a parent only through a child's path still loads.
bool ParseLines(std::string_view text, Node& root) {
  if (text.substr(0, kHeader.size() + 1) != std::string(kHeader) + "\n") return false;
  std::size_t pos = kHeader.size() + 1;
  Node* current = nullptr;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return false;  // cut short
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (line == kEnd) return pos == text.size();
    std::vector<std::string_view> f = Fields(line);
    std::string name;
    if (f[0] == "K") {
      current = &root;
      for (std::size_t i = 1; i < f.size(); ++i) {
        if (!DecodeField(f[i], name) || name.empty()) return false;
        Node* next = current->Child(name);
        current = next ? next : current->AddChild(name);
      }
    } else if (f[0] == "S" || f[0] == "D") {
      // An S or D line before any K line, a line with the wrong field count, or a name that
      // already exists in the key makes the whole file invalid.
      if (!current || f.size() != 3 || !DecodeField(f[1], name) || current->FindValue(name)) return false;
      Value v;
      v.name = name;
      if (f[0] == "S") {
        if (!DecodeField(f[2], v.text)) return false;
      } else {
        std::string digits(f[2]);
        // The digit-count check keeps strtoull within range, and the next check rejects 10-digit
        // values above the 32-bit range. For example, "4294967295" is accepted and "4294967296" is
        // rejected.
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
          return false;
        unsigned long long n = std::strtoull(digits.c_str(), nullptr, 10);
        if (n > 0xFFFFFFFFull) return false;
        v.type = ValueType::Dword;
        v.number = static_cast<DWORD>(n);
      }
      current->values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  return false;  // no end line
}
}  // namespace

Node* Node::Child(std::string_view childName) const {
  auto it = FindByName(children, childName, [](const std::unique_ptr<Node>& n) -> std::string_view { return n->name; });
  return it == children.end() ? nullptr : it->get();
}

Node* Node::AddChild(const std::string& childName) {
  children.push_back(std::make_unique<Node>());
  children.back()->name = childName;
  return children.back().get();
}

bool Node::RemoveChild(std::string_view childName) {
  auto it = FindByName(children, childName, [](const std::unique_ptr<Node>& n) -> std::string_view { return n->name; });
  if (it == children.end()) return false;
  children.erase(it);
  return true;
}

Value* Node::FindValue(std::string_view valueName) {
  auto it = FindByName(values, valueName, [](const Value& v) -> std::string_view { return v.name; });
  return it == values.end() ? nullptr : &*it;
}

bool Node::RemoveValue(std::string_view valueName) {
  auto it = FindByName(values, valueName, [](const Value& v) -> std::string_view { return v.name; });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

// The scan uses cp932::Find, so a trail byte 0x5C is not taken as a separator. Leading, trailing
// and doubled separators give empty names, which are skipped: "\\a\\\\b\\" gives {"a","b"}.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t sep = cp932::Find(path, '\\', pos);
    if (sep == std::string_view::npos) sep = path.size();
    if (sep > pos) names.emplace_back(path.substr(pos, sep - pos));
    pos = sep + 1;
  }
  return names;
}

// An empty name list resolves to the root itself.
Node* Resolve(Node& root, const std::vector<std::string>& names) {
  Node* node = &root;
  for (const std::string& name : names) {
    node = node->Child(name);
    if (!node) return nullptr;
  }
  return node;
}

std::string Serialize(const Node& root) {
  std::string out(kHeader);
  out += '\n';
  std::vector<std::string> path;
  SerializeNode(root, path, out);
  out += kEnd;
  out += '\n';
  return out;
}

// The tree is reset before parsing, and again on failure, so a partly built tree never reaches the
// caller.
bool Parse(std::string_view text, Node& root) {
  root = Node();
  if (ParseLines(text, root)) return true;
  root = Node();
  return false;
}

}  // namespace plat::reg::detail
