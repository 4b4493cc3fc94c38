#include "Loom/xml_normaliser/normalyze_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>

namespace Loom::Xml {

namespace {

// The identity transform: every node and attribute copied as it is, the
// whitespace-only text between elements stripped, the result indented.
constexpr char kStylesheet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" version="1.0" encoding="UTF-8" indent="yes"/>
  <xsl:strip-space elements="*"/>
  <xsl:template match="node() | @*">
    <xsl:copy>
      <xsl:apply-templates select="node() | @*"/>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
)";

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct ParserContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// Parses and compiles the built-in stylesheet.
xsltStylesheet* LoadStylesheet() {
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
  if (!context) throw std::runtime_error("Cannot create XSLT doc");
  DocPtr doc(xmlCtxtReadMemory(context.get(), kStylesheet, sizeof kStylesheet - 1,
                               "normalyze.xsl", nullptr, XSLT_PARSE_OPTIONS));
  if (!doc) throw std::runtime_error("Cannot create XSLT doc");
  // On success the stylesheet owns the document.
  xsltStylesheet* style = xsltParseStylesheetDoc(doc.get());
  if (style == nullptr) throw std::runtime_error("Cannot parse XSLT doc");
  doc.release();
  return style;
}

// The compiled stylesheet, built by the first call and then shared by every
// thread: a transformation only reads it. It lives as long as the process,
// since a caller on another thread may still be using it at exit. A failed
// load is tried again on the next call.
const xsltStylesheet* BuiltInStylesheet() {
  static xsltStylesheet* const style = LoadStylesheet();
  return style;
}

// The serializer writes a namespace name between quotes as it is, while a
// reader turns a TAB, LF or CR in an attribute value into a blank and takes
// "<" or a quote for markup: each is put in as a reference, which the
// serializer passes on and a reader turns back into the character. An "&"
// needs nothing: the parser keeps it as "&#38;" already.
void EscapeNamespaceNames(xmlDoc* doc) {
  for (xmlNode* node = xmlDocGetRootElement(doc); node != nullptr;) {
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
        if (ns->href == nullptr) continue;
        std::string escaped;
        bool changed = false;
        for (const xmlChar* c = ns->href; *c != 0; ++c) {
          switch (*c) {
            case '\t': escaped += "&#9;"; changed = true; break;
            case '\n': escaped += "&#10;"; changed = true; break;
            case '\r': escaped += "&#13;"; changed = true; break;
            case '<': escaped += "&lt;"; changed = true; break;
            case '"': escaped += "&quot;"; changed = true; break;
            default: escaped += static_cast<char>(*c);
          }
        }
        if (!changed) continue;
        xmlFree(const_cast<xmlChar*>(ns->href));
        ns->href = xmlStrdup(reinterpret_cast<const xmlChar*>(escaped.c_str()));
      }
    }
    // Depth first, without recursion: the first child, else the next
    // sibling of the nearest ancestor that has one.
    if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
      node = node->children;
      continue;
    }
    while (node != nullptr && node->next == nullptr) node = node->parent;
    if (node != nullptr) node = node->next;
  }
}

}  // namespace

void NormalyzeXML(const unsigned char* data, std::size_t size, std::string& out) {
  xsltStylesheet* style = const_cast<xsltStylesheet*>(BuiltInStylesheet());

  // libxml2 takes the length as int. The parser neither reaches the network
  // nor reports to standard error: a failure is the exception below.
  if (size > static_cast<std::size_t>(INT_MAX))
    throw std::runtime_error("Cannot parse input XML doc");
  const char* text = size == 0 ? "" : reinterpret_cast<const char*>(data);
  DocPtr input(xmlReadMemory(text, static_cast<int>(size), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!input) throw std::runtime_error("Cannot parse input XML doc");

  DocPtr result(xsltApplyStylesheet(style, input.get(), nullptr));
  if (!result) throw std::runtime_error("Document transformation error");
  EscapeNamespaceNames(result.get());

  xmlChar* saved = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&saved, &length, result.get(), style) != 0)
    throw std::runtime_error("Document transformation error");
  std::unique_ptr<xmlChar, XmlFree> owned(saved);
  std::string normalized;
  if (saved != nullptr && length > 0)
    normalized.assign(reinterpret_cast<const char*>(saved), static_cast<std::size_t>(length));
  // What the serializer gives must itself be a document, whatever else it
  // writes as it is.
  DocPtr check(xmlReadMemory(normalized.data(), static_cast<int>(normalized.size()), nullptr,
                             nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!check) throw std::runtime_error("Document transformation error");
  out.swap(normalized);
}

void NormalyzeXML(const std::string& xml, std::string& out) {
  NormalyzeXML(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), out);
}

}  // namespace Loom::Xml
