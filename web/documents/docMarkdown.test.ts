import { describe, expect, it } from "vitest";
import {
  classifyDocImageSrc,
  DOC_ALIGN_BLOCK,
  docImagePlaceholder,
  docUploadRef,
  escapeBlockStarts,
  normalizeDocAlign,
  safeLinkHref,
  wrapDocAlign,
} from "./docMarkdown";

const ID = `up_${"0123456789abcdef".repeat(2)}`;

describe("classifyDocImageSrc", () => {
  it.each([
    { src: `ovela-upload://${ID}`, expected: { kind: "upload", uploadId: ID, width: "full" } },
    { src: ` ovela-upload://${ID}#w=m `, expected: { kind: "upload", uploadId: ID, width: "m" } },
    {
      src: `ovela-upload://${ID}#w=full`,
      expected: { kind: "upload", uploadId: ID, width: "full" },
    },
    { src: `ovela-upload://${ID.slice(0, -1)}`, expected: { kind: "text" } },
    { src: `ovela-upload://${ID.toUpperCase().replace("UP_", "up_")}`, expected: { kind: "text" } },
    { src: `ovela-upload://${ID}#w=xl`, expected: { kind: "text" } },
    { src: "https://example.com/a.png", expected: { kind: "text" } },
    { src: "HTTPS://example.com/a.png", expected: { kind: "text" } },
    { src: "http://example.com/a.png", expected: { kind: "text" } },
    { src: "data:image/png;base64,AAAA", expected: { kind: "hidden" } },
    { src: "javascript:alert(1)", expected: { kind: "hidden" } },
    { src: "images/a.png", expected: { kind: "text" } },
    { src: "   ", expected: { kind: "hidden" } },
    { src: "", expected: { kind: "hidden" } },
    { src: 42, expected: { kind: "hidden" } },
    { src: undefined, expected: { kind: "hidden" } },
  ])("$src", ({ src, expected }) => {
    expect(classifyDocImageSrc(src)).toEqual(expected);
  });
});

describe("DOC_ALIGN_BLOCK", () => {
  it.each([
    { input: '<div align="center">\n\nHello\n\n</div>', match: ["center", "Hello"] },
    { input: '<div align="right">\t \n\nA\n\nB\n\n</div>\n\nnext', match: ["right", "A\n\nB"] },
    { input: '<div align="left">\n\nPlain\n\n</div>\n', match: ["left", "Plain"] },
    { input: '<div align="justify">\n \t\nText\n\t\n</div>  \n', match: ["justify", "Text"] },
    { input: '<div align="center">\n\nNever closed', match: null },
    { input: 'Before\n<div align="center">\n\nX\n\n</div>', match: null },
    { input: '<div align="middle">\n\nX\n\n</div>', match: null },
    { input: '<div align="center">\n\nX\n\n</div> trailing', match: null },
  ])("$input", ({ input, match }) => {
    const found = DOC_ALIGN_BLOCK.exec(input);
    expect(found ? [found[1], found[2]] : null).toEqual(match);
  });
});

describe("wrapDocAlign and normalizeDocAlign", () => {
  it.each([
    { md: "Para", align: "right", expected: '<div align="right">\n\nPara\n\n</div>' },
    { md: "# Title", align: "center", expected: '<div align="center">\n\n# Title\n\n</div>' },
    { md: "Para", align: "left", expected: "Para" },
    { md: "Para", align: null, expected: "Para" },
    { md: "  \n", align: "center", expected: "  \n" },
  ])("$md with $align", ({ md, align, expected }) => {
    expect(wrapDocAlign(md, align)).toBe(expected);
  });

  it.each([
    ["center", "center"],
    ["right", "right"],
    ["justify", "justify"],
    ["left", null],
    ["CENTER", null],
    [undefined, null],
  ])("normalizeDocAlign(%s)", (value, expected) => {
    expect(normalizeDocAlign(value)).toBe(expected);
  });
});

describe("upload references and placeholders", () => {
  it.each([
    [ID, "full", `ovela-upload://${ID}`],
    [ID, "s", `ovela-upload://${ID}#w=s`],
    [ID, undefined, `ovela-upload://${ID}`],
  ] as const)("docUploadRef(%s, %s)", (id, width, expected) => {
    expect(docUploadRef(id, width)).toBe(expected);
  });

  it.each([
    ["  Team photo ", "[image: Team photo]"],
    ["", "[image]"],
    [null, "[image]"],
  ])("docImagePlaceholder(%s)", (alt, expected) => {
    expect(docImagePlaceholder(alt)).toBe(expected);
  });
});

describe("safeLinkHref", () => {
  it.each([
    ["https://example.com/x", "https://example.com/x"],
    ["HTTP://Example.com", "HTTP://Example.com"],
    ["mailto:team@example.com", "mailto:team@example.com"],
    ["example.com/path", "https://example.com/path"],
    ["  example.com  ", "https://example.com"],
    ["example.com:8080/x", "https://example.com:8080/x"],
    ["localhost:3000", "https://localhost:3000"],
    ["10.0.0.2:8443?q=1", "https://10.0.0.2:8443?q=1"],
    ["host:8080#top", "https://host:8080#top"],
    ["//host/x", "https://host/x"],
    ["/docs/x", null],
    ["./x", null],
    ["../x", null],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["tel:+15550100", null],
    ["data:text/html,x", null],
    ["host:8080x", null],
    ["", null],
    ["   ", null],
  ])("%s", (address, expected) => {
    expect(safeLinkHref(address)).toBe(expected);
  });
});

describe("escapeBlockStarts", () => {
  it.each([
    ["# not a heading", "\\# not a heading"],
    ["###### six", "\\###### six"],
    ["#hashtag", "#hashtag"],
    ["1. not a list", "1\\. not a list"],
    ["2024) year", "2024\\) year"],
    ["- not a bullet", "\\- not a bullet"],
    ["+ plus", "\\+ plus"],
    ["**bold** start", "**bold** start"],
    ["---", "\\---"],
    ["* * *", "\\* * *"],
    ["```", "\\```"],
    ["line  \n===", "line  \n\\==="],
    ["line  \n- item", "line  \n\\- item"],
    ["plain text", "plain text"],
  ])("%j", (input, expected) => {
    expect(escapeBlockStarts(input)).toBe(expected);
  });
});
