// The XML reader's tolerant tokenizer, the writer's exact layout, ZXML containers and the
// bounds on damaged or hostile input.
#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/asset_file_list.h"
#include "core/base/xml_node.h"
#include "core/base/zxml.h"
#include "tests/core/base/file_fixture.h"
#include "tools/kspack/pack_writer.h"

namespace {

// A compact picture of a tree: name[attr=value|attr="quoted"](text){children}.
std::string Shape(TXmlNode* node) {
  // Builds the compact picture recursively. The document node has an empty name, so a loaded
  // document's picture starts straight with "{". For example, "<a x=1/>" gives "{a[x=1]}" and
  // "<t>hi</t>" gives "{t(hi)}".
  std::string out = node->GetName().c_str();
  node->ResetAttributeIterator();
  TStr name, value;
  std::string attrs;
  while (node->GetNextAttribute(name, value)) {
    bool quoted = false;
    // The iterator already supplied the value, so this lookup is made only to learn whether it was
    // quoted. A quoted value is shown in quotes, so x=1 read bare and y="1" read quoted give
    // different pictures.
    node->GetAttribute(name.c_str(), &quoted);
    attrs += std::string(attrs.empty() ? "" : "|") + name.c_str() + "=" + (quoted ? "\"" : "") + value.c_str() +
             (quoted ? "\"" : "");
  }
  if (!attrs.empty()) out += "[" + attrs + "]";
  // Empty text adds nothing, so an element without text shows as its name alone, like "br".
  if (node->GetText().Length()) out += std::string("(") + node->GetText().c_str() + ")";
  if (node->HasChildren()) {
    out += "{";
    // The child walk reuses `name`, which the finished attribute loop no longer needs.
    node->ResetChildIterator();
    TXmlNode* child;
    bool first = true;
    while (node->GetNextChild(name, child)) {
      // Every child except the first is preceded by a comma, giving "{item(one),item(two),x}".
      out += (first ? "" : ",") + Shape(child);
      first = false;
    }
    out += "}";
  }
  return out;
}

// Loads text into a fresh document node and returns its picture. Empty input gives "" and bare
// text gives "(just text)", because the unnamed document node has no name to print.
std::string Parse(const std::string& text) {
  TXmlNode doc;
  doc.LoadString(text.c_str());
  return Shape(&doc);
}

// The expectation inside reports a failed encode while still returning whatever bytes were
// produced, so the calling test can go on.
std::string Zxml(const std::string& text) {
  std::vector<char> out;
  EXPECT_TRUE(ZxmlEncode(text.data(), text.size(), &out));
  return std::string(out.begin(), out.end());
}

// The document as a standard reader sees it: markup events in order, character data trimmed;
// "not well-formed: ..." when it refuses the text.
std::string ExpatView(const std::string& xml) {
  // `text` collects character data until the next markup event. Flush trims blanks, tabs, CR and
  // LF from both ends and prints the rest in single quotes; whitespace-only text prints nothing.
  // For example, "  hi \n" gives a=2 and b=3, so "'hi'" is printed.
  struct View {
    std::string out, text;
    void Flush() {
      size_t a = text.find_first_not_of(" \t\r\n"), b = text.find_last_not_of(" \t\r\n");
      if (a != std::string::npos) out += "'" + text.substr(a, b - a + 1) + "'";
      text.clear();
    }
  } view;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &view);
  XML_SetElementHandler(
      parser,
      [](void* v, const XML_Char* name, const XML_Char** attrs) {
        View* w = (View*)v;
        // Each markup handler flushes first, so text that came before a tag appears before that
        // tag in the view.
        w->Flush();
        w->out += std::string("<") + name;
        // Expat passes attributes as a null-ended array of name and value pairs. Values are
        // printed without quotes, which is why the expected standard views show title= and the
        // like bare.
        for (int i = 0; attrs[i]; i += 2) w->out += std::string(" ") + attrs[i] + "=" + attrs[i + 1];
        w->out += ">";
      },
      [](void* v, const XML_Char* name) {
        View* w = (View*)v;
        w->Flush();
        w->out += std::string("</") + name + ">";
      });
  // Expat may deliver one run of text in several calls; they are appended here and joined when the
  // next Flush runs.
  XML_SetCharacterDataHandler(parser, [](void* v, const XML_Char* s, int n) { ((View*)v)->text.append(s, (size_t)n); });
  XML_SetCommentHandler(parser, [](void* v, const XML_Char* data) {
    View* w = (View*)v;
    w->Flush();
    w->out += std::string("<!--") + data + "-->";
  });
  // The target and the data are split by "|" so the view shows where expat drew the line between
  // them.
  XML_SetProcessingInstructionHandler(parser, [](void* v, const XML_Char* target, const XML_Char* data) {
    View* w = (View*)v;
    w->Flush();
    w->out += std::string("<?") + target + "|" + data + "?>";
  });
  // CDATA text is flushed at the section's end, so it appears quoted between the "[CDATA[" and
  // "]]" marks.
  XML_SetCdataSectionHandler(
      parser,
      [](void* v) {
        ((View*)v)->Flush();
        ((View*)v)->out += "[CDATA[";
      },
      [](void* v) {
        ((View*)v)->Flush();
        ((View*)v)->out += "]]";
      });
  // Only the doctype's name and whether it has an internal subset are recorded, never the subset's
  // contents. The comment expected after it in one case arrives through the comment handler.
  XML_SetStartDoctypeDeclHandler(parser, [](void* v, const XML_Char* name, const XML_Char*, const XML_Char*, int subset) {
    ((View*)v)->out += std::string("<!DOCTYPE ") + name + (subset ? " [...]" : "") + ">";
  });
  // Prints version and encoding with one blank between them, using empty strings where expat gives
  // null; the standalone flag is ignored.
  XML_SetXmlDeclHandler(parser, [](void* v, const XML_Char* version, const XML_Char* encoding, int) {
    ((View*)v)->out += std::string("<?xml ") + (version ? version : "") + " " + (encoding ? encoding : "") + "?>";
  });
  // The whole text is passed in one call marked final, so a document whose root was never closed
  // is refused rather than left waiting for more input.
  bool ok = XML_Parse(parser, xml.data(), (int)xml.size(), 1) == XML_STATUS_OK;
  // On refusal the collected view is dropped and only the prefix and the error name remain.
  // Callers test that prefix with rfind(..., 0).
  std::string result = ok ? view.out : std::string("not well-formed: ") + XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return result;
}

// What the writer makes of a document: each top-level node written in turn.
std::string WriteDocument(TXmlNode& doc) {
  // The document node itself is never written: only its top-level children are, each through
  // ToString and joined without separators.
  std::string out;
  TStr name;
  TXmlNode* child;
  doc.ResetChildIterator();
  while (doc.GetNextChild(name, child)) out += child->ToString().c_str();
  return out;
}

}  // namespace

// Comments, processing instructions, CDATA sections, the document type and non-ASCII text each
// survive a load and a save: the tree read, the text written, a standard reader's view of that
// text, and our reader's tree of it, which is the first one again.
TEST(XmlRoundTrip, MarkupOtherThanElementsKeepsItsOwnSyntax) {
  // For each case, `tree` is our reader's picture, `written` is the writer's exact output, and
  // `standard` is expat's view of that output.
  const struct {
    const char* what;
    const char* xml;
    const char* tree;
    const char* written;
    const char* standard;
  } cases[] = {
      {"comment holding markup",
       "<root><!-- see <b>bold</b> & write to <someone@example.org> --><item/></root>",
       "{root{!--( see <b>bold</b> & write to <someone@example.org> ),item}}",
       "<root>\n    <!-- see <b>bold</b> & write to <someone@example.org> -->\n    <item>\n    </item>\n</root>\n",
       "<root><!-- see <b>bold</b> & write to <someone@example.org> --><item></item></root>"},
      {"comment without a blank", "<list><!--first--><a/><b/></list>", "{list{!--(first),a,b}}",
       "<list>\n    <!--first-->\n    <a>\n    </a>\n    <b>\n    </b>\n</list>\n",
       "<list><!--first--><a></a><b></b></list>"},
      {"processing instructions",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?><doc/>",
       "{?xml[version=\"1.0\"|encoding=\"UTF-8\"],?xml-stylesheet[type=\"text/xsl\"|href=\"s.xsl\"],doc}",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\" ?>\n<doc>\n</doc>\n",
       "<?xml 1.0 UTF-8?><?xml-stylesheet|type=\"text/xsl\" href=\"s.xsl\" ?><doc></doc>"},
      {"CDATA section", "<script><![CDATA[if (a < b && c > d) x = \"]\";]]></script>",
       "{script{![CDATA[(if (a < b && c > d) x = \"]\";)}}",
       "<script>\n    <![CDATA[if (a < b && c > d) x = \"]\";]]>\n</script>\n",
       "<script>[CDATA['if (a < b && c > d) x = \"]\";']]</script>"},
      {"non-ASCII text", "<name title=\"\xC3\x86r\xC3\xB8\">caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC" "5</name>",
       "{name[title=\"\xC3\x86r\xC3\xB8\"](caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC" "5)}",
       "<name\n    title=\"\xC3\x86r\xC3\xB8\">\ncaf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC" "5\n</name>\n",
       "<name title=\xC3\x86r\xC3\xB8>'caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC" "5'</name>"},
      {"document type with an internal subset",
       "<!DOCTYPE note [\n  <!ENTITY who \"a > b\">\n  <!-- ] > -->\n  <!ELEMENT note (#PCDATA)>\n]><note>hello</note>",
       "{!DOCTYPE(note [\n  <!ENTITY who \"a > b\">\n  <!-- ] > -->\n  <!ELEMENT note (#PCDATA)>\n]),note(hello)}",
       "<!DOCTYPE note [\n  <!ENTITY who \"a > b\">\n  <!-- ] > -->\n  <!ELEMENT note (#PCDATA)>\n]>\n<note>\nhello\n</note>\n",
       "<!DOCTYPE note [...]><!-- ] > --><note>'hello'</note>"},
  };
  // Each case must load without error, match the expected tree, be written exactly as expected, be
  // accepted by expat as expected, and then read back to the same tree.
  for (const auto& c : cases) {
    TXmlNode doc;
    doc.LoadString(c.xml);
    EXPECT_FALSE(doc.HadParseError()) << c.what;
    EXPECT_EQ(Shape(&doc), c.tree) << c.what;
    std::string written = WriteDocument(doc);
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(ExpatView(written), c.standard) << c.what;
    TXmlNode again;
    again.LoadString(written.c_str());
    // The re-read tree is compared with the first tree rather than with the literal, which shows
    // that a second load and save changes nothing.
    EXPECT_EQ(Shape(&again), Shape(&doc)) << c.what;
  }
}

// Text the tokenizer would take apart is written so that it reads back whole.
TEST(XmlRoundTrip, BuiltTreesReadBackUnchanged) {
  TXmlNode root("data");
  root.AddText(TStr("a=b  two blanks \"q\" "), 21);
  // Each byte that does not begin valid UTF-8 is written as a decimal reference of its own value;
  // for example, byte 0xE9 becomes &#233;, which is the check at the end of this test.
  root.SetAttribute("latin1", "caf\xE9 \xC3");  // not UTF-8: kept as references
  // These unquoted values hold a blank and "=" in one case and a leading "/" in the other. Read
  // raw, the tokenizer would split them or take them for a tag end, so this checks that the
  // written form reads back whole.
  root.AddAttribute(TStr("bare"), TStr("x y=z"), false);
  root.AddAttribute(TStr("last"), TStr("/path"), false);
  // A comment holding "-->" and a CDATA section holding "]]>" would end early if written raw; both
  // must come back as children.
  root.AddChild(TStr(kXmlCommentName))->AddText(TStr("a --> b"), 7);
  root.AddChild(TStr(kXmlCDataName))->AddText(TStr("x]]>y"), 5);
  root.AddChild(TStr("child"));
  std::string written = root.ToString().c_str();
  TXmlNode doc;
  doc.LoadString(written.c_str());
  // Exactly one top-level node means none of the tricky text escaped the data element when read
  // back.
  ASSERT_EQ(doc.GetChildCount(), 1) << written;
  TXmlNode* back = doc.GetChild("data");
  EXPECT_STREQ(back->GetText().c_str(), "a=b  two blanks \"q\" ");
  EXPECT_STREQ(back->GetAttribute("latin1").c_str(), "caf\xE9 \xC3");
  EXPECT_STREQ(back->GetAttribute("bare").c_str(), "x y=z");
  EXPECT_STREQ(back->GetAttribute("last").c_str(), "/path");
  EXPECT_EQ(back->GetChildCount(), 4);
  EXPECT_NE(written.find("caf&#233; &#195;"), std::string::npos) << written;
}

// The reader collapses runs of whitespace in text to one blank, puts blanks around "=" and ">" in
// text, and drops double quotes from text. Unknown entities and a lone "&" stay as they are. A
// reference below 256 gives one byte of that value, a larger one gives several bytes, and &#0;
// gives nothing. A name without a value is dropped. Text on both sides of a child is joined with
// one blank.
TEST(XmlReader, TolerantCases) {
  const struct {
    const char* xml;
    const char* shape;
  } cases[] = {
      {"<a x=1 y = \"two words\">text  here</a>", "{a[x=1|y=\"two words\"](text here)}"},
      {"<a><b/><c></c></a>", "{a{b,c}}"},
      {"<?xml version=\"1.0\"?><root/>", "{?xml[version=\"1.0\"],root}"},
      {"<!DOCTYPE html><r/>", "{!DOCTYPE(html),r}"},
      {"<a><!-- a note --><b/></a>", "{a{!--( a note ),b}}"},
      {"<a><!--note--><b/></a>", "{a{!--(note),b}}"},
      {"<p>x<br/>y</p>", "{p(x y){br}}"},
      {"<p>x<br />y</p>", "{p(x y){br}}"},
      {"<t>  one \n\t two   </t>", "{t(one two)}"},
      {"<t>a=b c>d</t>", "{t(a = b c > d)}"},
      {"<t>say \"hi there\"</t>", "{t(say hi there)}"},
      {"<t>&amp; &lt; &gt; &quot; &apos; &bogus; &</t>", "{t(& < > \" ' &bogus; &)}"},
      {"<t v=\"&#233;\"/>", "{t[v=\"\xE9\"]}"},
      {"<t v=\"&#195;&#169;\"/>", "{t[v=\"\xC3\xA9\"]}"},
      {"<t>&#8364;</t>", "{t(\xE2\x82\xAC)}"},
      {"<t>a&#0;b</t>", "{t(ab)}"},
      {"<t a=1 b/>", "{t[a=1]}"},
      {"<a x=1/><b/>", "{a[x=1],b}"},
      // Closing tags close whatever is open, whatever their names.
      {"<a><b></a></b><c/>", "{a{b},c}"},
      // Entities are text even when they decode to markup.
      {"<t v=\"a&gt;b\" w=&lt;>x &lt; y &gt; z &#61; w</t>", "{t[v=\"a>b\"|w=<](x < y > z = w)}"},
      {"<a>\xC3\xA9t\xC3\xA9</a>", "{a(\xC3\xA9t\xC3\xA9)}"},
      {"", ""},
      {"just text", "(just text)"},
  };
  // Every input is compared by its picture, and the input is printed when a case fails.
  for (const auto& c : cases) EXPECT_EQ(Parse(c.xml), c.shape) << c.xml;
}

TEST(XmlReader, InputEndingInsideATagKeepsWhatCameBefore) {
  // Each input ends inside a tag or an attribute value. The error flag is set, yet the already
  // opened "a" survives in the tree.
  for (const char* xml : {"<a><b x=\"1\"", "<a><b", "<a><", "<a x=\"open"}) {
    TXmlNode doc;
    doc.LoadString(xml);
    EXPECT_TRUE(doc.HadParseError()) << xml;
    ASSERT_NE(doc.GetChild("a"), nullptr) << xml;
  }
  TXmlNode fine;
  fine.LoadString("<a><b/></a>");
  EXPECT_FALSE(fine.HadParseError());
  // A NUL byte ends the piece of text it stands in.
  TXmlNode nul;
  // For example, "xy\0z more" gives "xy more": "z" belongs to the piece the NUL ended and is lost,
  // and " more" starts a new piece.
  nul.LoadString("<a>xy\0z more</a>", 17);
  ASSERT_NE(nul.GetChild("a"), nullptr);
  EXPECT_STREQ(nul.GetChild("a")->GetText().c_str(), "xy more");
}

// A document cut where an element or its text ends is as damaged as one cut inside a tag: a
// standard reader refuses it too. What came before is kept; complete documents, whatever follows
// their root, are not damaged.
TEST(XmlReader, InputEndingWithAnElementOpenIsDamaged) {
  // `damaged` is both our reader's error flag and expat's verdict on the same text; `shape` is
  // what our reader keeps.
  const struct {
    const char* xml;
    bool damaged;
    const char* shape;
  } cases[] = {
      {"<root><item>one</item>", true, "{root{item(one)}}"},
      {"<root><item>one</item><item>", true, "{root{item(one),item}}"},
      {"<root><item>one</item><item>tw", true, "{root{item(one),item(tw)}}"},
      {"<root>\n  <item/>\n", true, "{root{item}}"},
      {"<?xml version=\"1.0\"?><root><!-- note -->", true, "{?xml[version=\"1.0\"],root{!--( note )}}"},
      {"<root><item>one</item></root>", false, "{root{item(one)}}"},
      {"<root/>\n\n", false, "{root}"},
      {"<root></root><!-- after -->\n", false, "{root,!--( after )}"},
  };
  for (const auto& c : cases) {
    TXmlNode doc;
    doc.LoadString(c.xml);
    EXPECT_EQ(doc.HadParseError(), c.damaged) << c.xml;
    EXPECT_EQ(Shape(&doc), c.shape) << c.xml;
    // Expat's refusal must match our flag case by case, so the two readers agree on which
    // documents are whole.
    EXPECT_EQ(ExpatView(c.xml).rfind("not well-formed", 0) == 0, c.damaged) << c.xml << " " << ExpatView(c.xml);
  }
  // The same cut inside a compressed container.
  TXmlNode packed;
  // The cut text is compressed and loaded with its size, so the container is found and decoded.
  // The damage is then judged on the decoded text, just as for plain input.
  std::string zxml = Zxml("<root><item>one</item>");
  packed.LoadString(zxml.data(), (int)zxml.size());
  EXPECT_TRUE(packed.HadParseError());
  EXPECT_EQ(Shape(&packed), "{root{item(one)}}");
}

// The elements the input closed (an end tag read whole, "/>", a comment's end mark), in document
// order, each name followed by "+", and those it ended inside or inside whose end tag it ended,
// followed by "-": what a reader of a cut document may trust whole.
std::string Closed(TXmlNode* node) {
  // Recurses like Shape but shows only names and their closed marks. For example,
  // "<root><item>one</it" gives "root-{item-}": the cut inside the end tag leaves item open, and
  // root with it.
  std::string out;
  TStr name;
  TXmlNode* child;
  node->ResetChildIterator();
  while (node->GetNextChild(name, child)) {
    out += std::string(out.empty() ? "" : ",") + name.c_str() + (child->IsClosed() ? "+" : "-");
    std::string inner = Closed(child);
    if (!inner.empty()) out += "{" + inner + "}";
  }
  return out;
}

// A self-closed element counts as closed ("item+" from "<item x=\"1\"/>"). A comment is marked
// closed only once its end mark was read.
TEST(XmlReader, ElementsTheInputEndedInsideAreNotClosed) {
  const struct {
    const char* xml;
    const char* closed;
  } cases[] = {
      {"<root><item>one</item><item x=\"1\"/></root>", "root+{item+,item+}"},
      {"<root><item>one</item><item>tw", "root-{item+,item-}"},
      {"<root><item>one</it", "root-{item-}"},
      {"<root><item>one</item><!-- a note", "root-{item+,!---}"},
      {"<root><!-- a note -->", "root-{!--+}"},
  };
  for (const auto& c : cases) {
    TXmlNode doc;
    doc.LoadString(c.xml);
    EXPECT_EQ(Closed(&doc), c.closed) << c.xml;
  }
}

// Lookups by name are case-sensitive, and GetChildText takes the first matching child, or "" when
// there is none. Duplicate attribute names are both kept and a lookup returns the first.
// SetAttribute changes that first one in place and appends unknown names at the end, so the
// picture holds k="new", then k="second", then n.
TEST(XmlReader, AccessorsAndBuilders) {
  TXmlNode doc;
  doc.LoadString("<root k=\"v\" k=\"second\"><item>one</item><item>two</item><x/></root>");
  TXmlNode* root = doc.GetChild("root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(doc.GetChild("Root"), nullptr);
  EXPECT_STREQ(root->GetChildText("item").c_str(), "one");
  EXPECT_STREQ(root->GetChildText("none").c_str(), "");
  EXPECT_STREQ(root->GetAttribute("k").c_str(), "v");
  EXPECT_STREQ(root->GetAttribute("missing").c_str(), "");
  root->SetAttribute("k", "new");
  root->SetAttributeInt("n", -42);
  EXPECT_STREQ(root->GetAttribute("k").c_str(), "new");
  EXPECT_STREQ(root->GetAttribute("n").c_str(), "-42");
  EXPECT_EQ(Shape(root), "root[k=\"new\"|k=\"second\"|n=\"-42\"]{item(one),item(two),x}");
}

// Large elements are looked up through a table: what a lookup, a change and the writer see must
// stay as for a small one, with attributes added between lookups.
TEST(XmlReader, ManyAttributesKeepTheirOrderAndTheFirstOfANameWins) {
  // Builds 3000 attributes and then repeats a7, so the parsed list holds 3001 entries with the
  // duplicate at index 3000.
  std::string xml = "<e";
  for (int i = 0; i < 3000; ++i) xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  xml += " a7=\"again\"/>";
  TXmlNode doc;
  doc.LoadString(xml.c_str());
  TXmlNode* e = doc.GetChild("e");
  ASSERT_NE(e, nullptr);
  // The sampled names are spread from the start to the end of the list; each value equals its
  // index.
  for (int i : {0, 7, 15, 16, 2999})
    EXPECT_STREQ(e->GetAttribute(("a" + std::to_string(i)).c_str()).c_str(), std::to_string(i).c_str());
  EXPECT_STREQ(e->GetAttribute("a3000").c_str(), "");
  e->AddAttribute(TStr("late"), TStr("1"), false);
  // Adding an existing name appends a second entry instead of replacing the first, so a lookup of
  // "late" still yields the first value and its unquoted flag.
  e->AddAttribute(TStr("late"), TStr("2"), true);
  e->SetAttribute("fresh", "3");
  e->SetAttribute("a7", "changed");  // the first of the two
  // `quoted` starts as true so that the check below proves GetAttribute wrote false into it.
  bool quoted = true;
  EXPECT_STREQ(e->GetAttribute("late", &quoted).c_str(), "1");
  EXPECT_FALSE(quoted);
  EXPECT_STREQ(e->GetAttribute("fresh").c_str(), "3");
  std::vector<std::string> order;
  TStr name, value;
  e->ResetAttributeIterator();
  while (e->GetNextAttribute(name, value)) order.push_back(std::string(name.c_str()) + "=" + value.c_str());
  // 3004 = 3001 parsed entries + 2 "late" entries + 1 "fresh".
  ASSERT_EQ(order.size(), 3004u);
  EXPECT_EQ(order[7], "a7=changed");
  EXPECT_EQ(order[3000], "a7=again");
  EXPECT_EQ(order[3001], "late=1");
  EXPECT_EQ(order[3003], "fresh=3");
  std::string written = e->ToString().c_str();
  // The writer follows the list order: a7's changed value stays at position 7, before a8, while
  // the duplicate and the new names come last.
  EXPECT_LT(written.find("a7=\"changed\""), written.find("a8=\"8\""));
  EXPECT_LT(written.find("a7=\"again\""), written.find("fresh=\"3\""));
}

// Each attribute goes on its own line, four blanks deeper than its tag. Text sits on its own line
// at the element's own indent, and the end tag is always written, never "/>". In quoted values "&"
// becomes &amp; and "'" becomes &apos;; in text "<" becomes &lt; and a tab becomes &#9;. A value
// added unquoted is written bare.
TEST(XmlWriter, ExactLayout) {
  TXmlNode e("e");
  e.AddText(TStr("a<b"), 3);
  e.AddAttribute(TStr("k"), TStr("x&y"), true);
  EXPECT_STREQ(e.ToString().c_str(), "<e\n    k=\"x&amp;y\">\na&lt;b\n</e>\n");

  TXmlNode root("root");
  root.AddAttribute(TStr("bare"), TStr("1"), false);
  TXmlNode* child = root.AddChild(TStr("child"));
  child->SetAttribute("q", "it's");
  child->AddChild(TStr("leaf"))->AddText(TStr("tab\there \xC3\xA9"), 11);
  root.AddChild(TStr("empty"));
  EXPECT_STREQ(root.ToString().c_str(),
               "<root\n"
               "    bare=1>\n"
               "    <child\n"
               "        q=\"it&apos;s\">\n"
               "        <leaf>\n"
               "        tab&#9;here \xC3\xA9\n"
               "        </leaf>\n"
               "    </child>\n"
               "    <empty>\n"
               "    </empty>\n"
               "</root>\n");
}

// Text and attribute values full of quotes, "=", "<", ">", "&" and line breaks must come back
// exactly, compared through the picture of the whole tree.
TEST(XmlWriter, WriteThenReadGivesTheSameTree) {
  TXmlNode root("data");
  root.SetAttribute("title", "Caf\xC3\xA9 \"Lorvane\" & <sons>");
  root.SetAttribute("lines", "one\ntwo\r\nthree\ttabbed");
  TXmlNode* item = root.AddChild(TStr("item"));
  item->SetAttributeInt("id", 7);
  item->AddText(TStr("text with 'quotes' \"and\" = signs > and <tags>"), 44);
  root.AddChild(TStr("item"))->AddChild(TStr("deep"))->AddText(TStr("\xE2\x82\xAC 5"), 5);
  TXmlNode doc;
  std::string written = root.ToString().c_str();
  doc.LoadString(written.c_str());
  ASSERT_EQ(doc.GetChildCount(), 1);
  EXPECT_EQ(Shape(doc.GetChild("data")), Shape(&root));
  // Checked directly because the newline, CR and tab in this value must survive unchanged, not
  // just read back in some equal form.
  EXPECT_STREQ(doc.GetChild("data")->GetAttribute("lines").c_str(), "one\ntwo\r\nthree\ttabbed");
}

// Overrides the two calls the reader makes while building, and records each one.
TEST(XmlReader, DerivedNodesReceiveTheDocumentAsEvents) {
  struct Recorder : TXmlNode {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    TXmlNode* AddChild(TStr name) override {
      log->push_back(std::string("+") + name.c_str());
      return TXmlNode::AddChild(name);
    }
    void EndElement(TStr name) override { log->push_back(std::string("-") + name.c_str()); }
  };
  std::vector<std::string> log;
  Recorder doc(&log);
  doc.LoadString("<a><b/>text<c></c></a>");
  // Only the events of the node itself: children are plain nodes.
  EXPECT_EQ(log, (std::vector<std::string>{"+a"}));
}

TEST(XmlReader, DeepNestingStopsCleanly) {
  // At exactly kMaxXmlDepth the document loads whole with its text. At 20000 the error flag is set
  // and the tree is cut at the limit, with the deepest kept node holding no text.
  for (int depth : {kMaxXmlDepth, 20000}) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<n>";
    xml += "core";
    for (int i = 0; i < depth; ++i) xml += "</n>";
    TXmlNode doc;
    doc.LoadString(xml.c_str());
    EXPECT_EQ(doc.HadParseError(), depth > kMaxXmlDepth) << depth;
    int levels = 0;
    TXmlNode* node = &doc;
    // Walks down through the first "n" child at each level, counting the levels the tree kept.
    while (TXmlNode* next = node->GetChild("n")) {
      node = next;
      ++levels;
    }
    EXPECT_EQ(levels, kMaxXmlDepth) << depth;
    EXPECT_STREQ(node->GetText().c_str(), depth > kMaxXmlDepth ? "" : "core") << depth;
  }
}

// As the test uses it, bytes 4 to 7 hold the compressed size and bytes 8 to 11 the plain size, low
// byte first, and the compressed stream starts at byte 12.
TEST(Zxml, ContainersDecodeOrFailWithAReason) {
  std::string text = "<a>hello</a>";
  std::string good = Zxml(text);
  auto withSizes = [&](uint32_t packed, uint32_t plain) {
    std::string c = good;
    for (int i = 0; i < 4; ++i) {
      // For example, packed = 0x0102 writes 0x02 to c[4] and 0x01 to c[5].
      c[4 + i] = (char)(packed >> (8 * i));
      c[8 + i] = (char)(plain >> (8 * i));
    }
    return c;
  };
  // The container's length minus the 12 header bytes is the true compressed size; offset 14 lies
  // inside the stream.
  uint32_t packed = (uint32_t)good.size() - 12;
  std::string flipped = good;
  flipped[14] = (char)(flipped[14] ^ 0x55);
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
    std::string plain;
  } cases[] = {
      {"good", good, true, text},
      {"stated text larger than produced", withSizes(packed, 1000), true, text},
      {"stated text smaller than produced", withSizes(packed, 5), false, ""},
      {"compressed size past the end", withSizes(packed + 1, 12), false, ""},
      {"huge text size", withSizes(packed, 0xFFFFFFF0u), false, ""},
      {"stream cut short", good.substr(0, good.size() - 4), false, ""},
      {"stream damaged", flipped, false, ""},
      {"header cut short", good.substr(0, 9), false, ""},
      {"not a container", "<a/>", false, ""},
  };
  // Every failure must leave the output empty and give a reason; a stated plain size larger than
  // the real text is still accepted.
  for (const auto& c : cases) {
    std::vector<char> out;
    const char* why = nullptr;
    bool ok = ZxmlDecode(c.bytes.data(), c.bytes.size(), &out, &why);
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.plain) << c.what;
    if (!ok) {
      EXPECT_NE(why, nullptr) << c.what;
    }
  }
}

class XmlFileTest : public FileLayerTest {};

// Files are reached by name through the file map or inside a mounted pack. "packed.xml" holds a
// container under an .xml name and "inpack.xml" holds plain text, so the reader tells the two
// forms apart by their bytes, not by the name.
TEST_F(XmlFileTest, LoadsPlainAndCompressedFilesFromDiskAndPacks) {
  std::string xml = "<settings>\n  <width>800</width>\n</settings>\n";
  Put("assets/plain.xml", xml);
  Put("assets/packed.xml", Zxml(xml));
  Put("assets/p.ksp", BuildPack({{"inpack.xml", xml}, {"inpack.zxml", Zxml(xml)}}));
  ASSERT_TRUE(MountPack(TStr("::assets/p.ksp"), GetFileMap()));
  GetFileMap()[TStr("plain.xml")] = TStr("assets/plain.xml");
  GetFileMap()[TStr("packed.xml")] = TStr("assets/packed.xml");
  for (const char* path : {"plain.xml", "packed.xml", "inpack.xml", "inpack.zxml"}) {
    TXmlNode doc;
    doc.LoadFile(path, kMaxDataFileBytes, "Data file");
    EXPECT_EQ(Shape(&doc), "{settings{width(800)}}") << path;
    EXPECT_FALSE(doc.HadParseError()) << path;
    // LoadString takes the same bytes from memory.
    TXmlNode fromMemory;
    std::string bytes = ReadAll(path);
    fromMemory.LoadString(bytes.data(), (int)bytes.size());
    EXPECT_EQ(Shape(&fromMemory), "{settings{width(800)}}") << path;
  }
  TXmlNode missing;
  // A name that maps to nothing loads as an empty tree.
  missing.LoadFile("nowhere.xml", kMaxDataFileBytes, "Data file");
  EXPECT_FALSE(missing.HasChildren());
}

TEST_F(XmlFileTest, DamagedContainerFailsWithALogLine) {
  std::string bad = Zxml("<a>hello</a>");
  // Flips a byte near the end, inside the compressed stream, so only decoding can notice the
  // damage.
  bad[bad.size() - 6] = (char)(bad[bad.size() - 6] ^ 0x55);
  Put("assets/bad.xml", bad);
  GetFileMap()[TStr("bad.xml")] = TStr("assets/bad.xml");
  TXmlNode doc;
  doc.LoadFile("bad.xml", kMaxDataFileBytes, "Data file");
  EXPECT_FALSE(doc.HasChildren());
  EXPECT_TRUE(doc.HadParseError());
  EXPECT_NE(LogText().find("TXmlNode: damaged ZXML container"), std::string::npos);
}

// A document cut before any element opens holds nothing a caller looks for: it is damaged, as one
// cut inside an element is (a standard reader refuses it too), read from a file, from memory or
// out of a container; the tree keeps what came before the cut. A file that is not there is not
// damaged.
TEST_F(XmlFileTest, ADocumentWithoutAnElementIsDamaged) {
  // Expat refuses each of these texts, so they must be flagged in both plain and compressed form,
  // whether loaded from a file or from memory.
  const struct {
    const char* xml;
    const char* shape;
  } cases[] = {
      {"", ""},
      {"\n  \n", ""},
      {"<?xml version=\"1.0\"?>\n<!-- the ingredients -->\n", "{?xml[version=\"1.0\"],!--( the ingredients )}"},
      {"<?xml version=\"1.0\"?><!DOCTYPE root>", "{?xml[version=\"1.0\"],!DOCTYPE(root)}"},
      {"<?xml-stylesheet href=\"s.xsl\"?><![CDATA[<root/>]]>", "{?xml-stylesheet[href=\"s.xsl\"],![CDATA[(<root/>)}"},
      {"just text", "(just text)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpatView(c.xml).rfind("not well-formed", 0), 0u) << c.xml << " " << ExpatView(c.xml);
    Put("assets/cut.xml", c.xml);
    Put("assets/cut.zxml", Zxml(c.xml));
    // Paths starting with "::" reach the folder directly, without entries in the file map.
    for (const char* path : {"::assets/cut.xml", "::assets/cut.zxml"}) {
      TXmlNode fromFile;
      fromFile.LoadFile(path, kMaxDataFileBytes, "Data file");
      EXPECT_TRUE(fromFile.HadParseError()) << path << " " << c.xml;
      EXPECT_EQ(Shape(&fromFile), c.shape) << path << " " << c.xml;
      std::string bytes = ReadAll(path);
      TXmlNode fromMemory;
      fromMemory.LoadString(bytes.data(), (int)bytes.size());
      EXPECT_TRUE(fromMemory.HadParseError()) << path << " " << c.xml;
      EXPECT_EQ(Shape(&fromMemory), c.shape) << path << " " << c.xml;
    }
  }
  TXmlNode missing;
  missing.LoadFile("::assets/nowhere.xml", kMaxDataFileBytes, "Data file");
  // A missing file reports no error and gives an empty tree.
  EXPECT_FALSE(missing.HadParseError());
  EXPECT_FALSE(missing.HasChildren());
}

// Without a length the text ends at its NUL: a container's header never widens what is read.
TEST_F(XmlFileTest, ContainerInMemoryIsBoundedByItsBuffer) {
  std::string good = Zxml("<a>hello</a>");
  std::string lying = good;
  lying[5] = (char)0x7F;  // claims 32 KiB more compressed bytes than there are
  for (bool honest : {true, false}) {
    const std::string& bytes = honest ? good : lying;
    std::vector<char> exact(bytes.begin(), bytes.end());
    TXmlNode unsized;
    unsized.LoadString(exact.data());
    EXPECT_FALSE(unsized.HasChildren());
    EXPECT_TRUE(unsized.HadParseError());
    // With its size given, the honest container decodes. The lying one yields an empty tree and
    // the log line checked below.
    TXmlNode sized;
    sized.LoadString(exact.data(), (int)exact.size());
    EXPECT_EQ(Shape(&sized), honest ? "{a(hello)}" : "");
  }
  EXPECT_NE(LogText().find("compressed size passes the end of the data"), std::string::npos);
}

TEST_F(XmlFileTest, FilesReadLikeStringsAcrossBlockEdges) {
  // Tokens that put bytes back (br/ before ">", a name before "=") land on every offset
  // around the reader's block edges.
  for (int pad = 0; pad < 12; ++pad) {
    // Each pad value shifts every later token by one more byte, moving the put-back points across
    // the reader's block edges.
    std::string xml = "<root>" + std::string((size_t)pad, ' ');
    for (int i = 0; i < 2500; ++i) xml += "<i a=" + std::to_string(i) + "/>t<br/>";
    xml += "</root>";
    Put("assets/edge.xml", xml);
    TXmlNode fromFile, fromString;
    fromFile.LoadFile("::assets/edge.xml", kMaxDataFileBytes, "Data file");
    fromString.LoadString(xml.c_str());
    // 2500 repetitions give 5000 children, one "i" and one "br" each, while the "t" text goes to
    // root.
    ASSERT_EQ(fromFile.GetChild("root")->GetChildCount(), 5000) << pad;
    EXPECT_EQ(Shape(&fromFile), Shape(&fromString)) << pad;
  }
}
