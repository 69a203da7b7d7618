#pragma once
// The console's command line: its tokens (split by plat::SplitCommandLine) and the walk of the
// options -p, -a, -h and -e.
#include <string>
#include <vector>

class CCmdLineArgs {
 public:
  virtual ~CCmdLineArgs() = default;
  // Splits line (null counts as empty) into tokens, replacing the previous ones.
  virtual void Parse(const char* line);
  virtual const std::string& GetCmdLine() const { return m_strCmdLine; }
  // The token at index, or "" for an index outside the list.
  virtual std::string GetAt(int index) const;
  virtual int GetCount() const { return static_cast<int>(m_aTokens.size()); }

 private:
  std::vector<std::string> m_aTokens;
  std::string m_strCmdLine;
};

// The options of a command line after the token walk.
struct ConsoleOptions {
  std::string taskFile;     // -p value ("" when none)
  std::string autoRunValue;  // -a value (not used)
  std::string password;     // -h value
  bool autoRun = false;
  bool hidden = false;
  bool exitWhenDone = false;
};

// Walks the tokens: an option token always counts as an option; a token after -p, -a or -h
// becomes that option's value (the last one wins); any other token is ignored.
ConsoleOptions ParseConsoleOptions(const CCmdLineArgs& args);
