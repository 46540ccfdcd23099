// The host's words for what plug-ins hand it: code page 932 text decoded, and
// its error codes named.
#include <gtest/gtest.h>

#include <string>

#include "host/error_names.h"
#include "host/text.h"

namespace {

// One case: the bytes handed in and the UTF-8 expected back. Both are built from literals, so
// neither can contain a zero byte.
struct Decoding {
  const char* what;
  std::string bytes;
  std::string utf8;
};

TEST(Text, CodePage932DecodesAndWhatIsNoneOfItBecomesReplacementCharacters) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const Decoding cases[] = {
      {"nothing", "", ""},
      {"ASCII", "shiftX 2|3", "shiftX 2|3"},
      {"kana and kanji", "\x82\xA0\x8B\x96\x97\x65\x92\x6C", "あ許容値"},
      {"a '|' as second byte", "\x83\x7C|\x83\x58", "ポ|ス"},
      {"half-width katakana, one byte each", "\xB1\xB2", "ｱｲ"},
      {"a first byte at the end", "A\x82", "A" + bad},
      {"a first byte before a byte that cannot follow it", "\x82\x20x", bad + " x"},
      {"damage between good characters", "\x82\xA0\x82\x0A\x82\xA2", "あ" + bad + "\nい"},
  };
  // Damage costs one byte only: in 82 20 the 82 becomes U+FFFD and the space is read afresh. In 83
  // 7C the second byte equals '|', so text has to be decoded before it is split at bars.
  for (const Decoding& c : cases) EXPECT_EQ(qz::host::utf8FromSjis(c.bytes), c.utf8) << c.what;
}

TEST(ErrorNames, EveryCodeTheHostDefinesHasItsWordsAndOthersTheirNumber) {
  EXPECT_EQ(qz::host::describeError(PF_Err_OUT_OF_MEMORY), "out of memory (4)");
  EXPECT_EQ(qz::host::describeError(PF_Err_BAD_CALLBACK_PARAM), "a host service was unavailable (516)");
  EXPECT_EQ(qz::host::describeError(PF_Err_INTERNAL_STRUCT_DAMAGED), "internal structure damaged (512)");
  // A code without a name still shows its number, so no error is reported blank.
  EXPECT_EQ(qz::host::describeError(1234), "error (1234)");
}

}  // namespace
