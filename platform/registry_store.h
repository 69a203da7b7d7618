#pragma once
// The registry's tree in memory and its text form on disk.
//
// File format (bytes, LF line ends): a header line, then for every key in depth-first order a
// "K" line naming its path (the root key has no names) followed by its values, then "end".
//   varnel-registry 1
//   K
//   K :Software :Brontel
//   S :Name :value
//   D :Count 42
//   end
// Every name and string is written as ':' followed by its bytes, where bytes up to 0x20, '%' and
// 0x7F are written %XX; so fields never hold blanks and any code page 932 text passes through.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace plat::reg::detail {

struct Value {
  std::string name;
  ValueType type = ValueType::String;
  std::string text;  // String
  DWORD number = 0;  // Dword
};

struct Node {
  std::string name;
  std::vector<Value> values;                   // in creation order
  std::vector<std::unique_ptr<Node>> children;  // in creation order

  Node* Child(std::string_view childName) const;  // names compared ignoring case
  Node* AddChild(const std::string& childName);
  bool RemoveChild(std::string_view childName);
  Value* FindValue(std::string_view valueName);
  bool RemoveValue(std::string_view valueName);
};

// Splits "a\\b\\c" into its names (a second byte 0x5C of a double-byte character is no
// separator); empty names are dropped.
std::vector<std::string> SplitPath(std::string_view path);
Node* Resolve(Node& root, const std::vector<std::string>& names);

std::string Serialize(const Node& root);
// False (root left empty) when the text is not a whole registry file.
bool Parse(std::string_view text, Node& root);

}  // namespace plat::reg::detail
