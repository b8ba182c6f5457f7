/*
 * Builds the benchmarks' input from a small table of Japanese phrases. Each phrase is converted
 * from UTF-8 to the wanted encoding with iconv, then percent-encoded byte by byte into a URL or
 * form line, so the same text gives different escapes per encoding. Generators with fixed seeds
 * pick the phrases and numbers. The mixed list draws on the single-encoding lists and adds plain
 * ASCII URLs.
 */
#include "bench/bench_lines.h"

#include <iconv.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quelbrin::bench {
namespace {

// Everyday search terms and form texts, in UTF-8.
constexpr const char* kPhrases[] = {
    "東京 天気 明日",
    "文字コード 変換 方法",
    "新しいノートパソコンの選び方",
    "京都の紅葉 見頃",
    "日本語入力が遅い 原因",
    "駅から徒歩五分の賃貸マンション",
    "お問い合わせありがとうございます",
    "在庫確認のお願い",
    "設定ファイルが読み込めません",
    "北海道 ラーメン 人気店",
    "週末の映画 上映時間",
    "ファイルを開くときにエラーが出る",
    "カレーの作り方 簡単",
    "英語の勉強 続ける コツ",
    "会議室の予約について",
    "温泉旅館 露天風呂付き客室",
};

const char* IconvName(Encoding e) {
  switch (e) {
    case Encoding::Utf8:
      return "UTF-8";
    case Encoding::Sjis:
      return "CP932";
    case Encoding::Euc:
      return "EUC-JP";
    case Encoding::Jis:
      return "ISO-2022-JP";
  }
  // Reached only by a value outside the enumerators.
  return "UTF-8";
}

Bytes Convert(const char* utf8, Encoding to) {
  const iconv_t cd = iconv_open(IconvName(to), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string in(utf8);
  Bytes out(in.size() * 4 + 16, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  // The second call, with no input, flushes the shift state: ISO-2022-JP text ending in kanji gets
  // its escape back to ASCII here. Without it, whatever follows the phrase would be read as
  // double-byte text.
  const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
  // Closed before the throw below, so a failed conversion does not leak the descriptor.
  iconv_close(cd);
  if (!ok) throw std::runtime_error("iconv");
  out.resize(out.size() - outLeft);
  return out;
}

// Like a browser's form encoding: unreserved bytes stay, a space becomes "+".
void AppendEncoded(ByteView bytes, Bytes& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const unsigned char b = Byte(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-' ||
        b == '_' || b == '.' || b == '~') {
      out.push_back(c);
    } else if (b == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      // High nibble first: byte 0x1B becomes "%1B". The ISO-2022-JP escape ESC $ B therefore comes
      // out as "%1B%24B", its letter unescaped.
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
}

// A small fixed generator, so every run sees the same lines.
struct Lcg {
  std::uint32_t state;
  std::uint32_t Next() { return state = state * 1664525u + 1013904223u; }
  // The low bits of a generator modulo 2^32 repeat after short periods, so the lowest eight are
  // dropped. n must not be zero.
  std::size_t Below(std::size_t n) { return (Next() >> 8) % n; }
};

// The kind cycles through search URL, form data and wiki path. Both phrases are drawn for every
// kind, and the views point into `phrases`.
Bytes EncodedLine(const std::vector<Bytes>& phrases, Lcg& rng, int kind) {
  const ByteView a = phrases[rng.Below(phrases.size())];
  const ByteView b = phrases[rng.Below(phrases.size())];
  Bytes line;
  switch (kind % 3) {
    case 0:
      line = "https://search.example.com/search?q=";
      AppendEncoded(a, line);
      line += "&hl=ja&num=20&start=" + std::to_string(rng.Below(100)) + "&source=hp";
      break;
    case 1:
      line = "name=";
      AppendEncoded(a, line);
      line += "&message=";
      AppendEncoded(Bytes(b) + " " + Bytes(a), line);
      line += "&submit=1";
      break;
    default:
      line = "http://www.example.jp/wiki/";
      AppendEncoded(a, line);
      line += "/";
      AppendEncoded(b, line);
      line += "?action=view";
      break;
  }
  return line;
}

}  // namespace

std::vector<Bytes> Phrases(Encoding encoding) {
  std::vector<Bytes> out;
  for (const char* p : kPhrases) out.push_back(Convert(p, encoding));
  return out;
}

std::vector<Bytes> EncodedLines(Encoding encoding, int count) {
  const std::vector<Bytes> phrases = Phrases(encoding);
  // The seed depends on the encoding alone (Utf8 gives 1, Jis 4), so equal arguments give equal
  // lists.
  Lcg rng{static_cast<std::uint32_t>(encoding) + 1};
  std::vector<Bytes> lines;
  for (int i = 0; i < count; ++i) lines.push_back(EncodedLine(phrases, rng, i));
  return lines;
}

std::vector<Bytes> MixedLines(int count) {
  // Utf8 stands three times to be drawn for half of the encoded lines on average.
  const Encoding encodings[] = {Encoding::Utf8, Encoding::Utf8, Encoding::Utf8,
                                Encoding::Sjis, Encoding::Euc,  Encoding::Jis};
  std::vector<std::vector<Bytes>> byEncoding;
  for (const Encoding e : encodings) byEncoding.push_back(EncodedLines(e, count));
  Lcg rng{42};
  std::vector<Bytes> lines;
  for (int i = 0; i < count; ++i) {
    if (i % 5 == 4) {
      lines.push_back("https://www.example.com/products/item-" + std::to_string(rng.Below(100000)) +
                      "/details.html?ref=top_banner&utm_source=newsletter&utm_medium=email&id=" +
                      std::to_string(rng.Below(1000000)));
    } else {
      // Every list holds `count` lines, so i is in range in whichever is drawn, and the line keeps
      // kind i % 3.
      lines.push_back(byEncoding[rng.Below(byEncoding.size())][static_cast<std::size_t>(i)]);
    }
  }
  return lines;
}

}  // namespace quelbrin::bench
