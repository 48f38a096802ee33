# Reshapes `pcbprint --help` into the form help2man reads, without changing what it says:
# - the block under "Aufruf:" becomes "Aufruf: ..." / "oder: ..." lines (continuation lines
#   joined), the synopsis; a usage line's own note ("öffnet das Programmfenster") goes into
#   the description as an indented pair;
# - paragraphs with option lines go, in their order, under "Optionen:" after the description;
# - the text from a line starting "Rückgabewert:" on is a section of its own, at the end.
function add(kind, text) { out[kind] = out[kind] (out[kind] == "" ? "" : "\n\n") text }
function usage_paragraph(text,   lines, count, i, line, n, cmd, note, notes) {
  count = split(text, lines, "\n")
  n = 0
  for (i = 2; i <= count; ++i) {
    line = lines[i]
    if (line ~ /^  pcbprint([ \t]|$)/) {
      line = substr(line, 3)
      ++n
      note[n] = ""
      # A note stands apart from the command by a wide gap.
      if (match(line, /   +[^ \[-]/)) {
        note[n] = substr(line, RSTART + RLENGTH - 1)
        line = substr(line, 1, RSTART - 1)
      }
      cmd[n] = line
    } else {
      sub(/^[ \t]+/, "", line)
      cmd[n] = cmd[n] " " line
    }
  }
  for (i = 1; i <= n; ++i) out["usage"] = out["usage"] (i == 1 ? "Aufruf: " : "\n  oder: ") cmd[i]
  notes = ""
  for (i = 1; i <= n; ++i)
    if (note[i] != "") notes = notes (notes == "" ? "" : "\n") sprintf("  %-28s %s", cmd[i], note[i])
  if (notes != "") add("description", notes)
}
function paragraph(text,   at) {
  if (text == "") return
  if (text ~ /^Aufruf:[ \t]*\n/) { usage_paragraph(text); return }
  if ((at = index("\n" text, "\nRückgabewert:")) > 0) {
    paragraph(substr(text, 1, at - 2))
    text = substr(text, at)
    sub(/^Rückgabewert: */, "", text)
    add("status", text)
    return
  }
  if (("\n" text) ~ /\n  +--?[A-Za-z]/) add("options", text)
  else add("description", text)
}
{
  if ($0 ~ /^[ \t]*$/) { paragraph(para); para = ""; next }
  para = para (para == "" ? "" : "\n") $0
}
END {
  paragraph(para)
  print out["usage"]
  if (out["description"] != "") { print ""; print out["description"] }
  if (out["options"] != "") { print ""; print "Optionen:"; print out["options"] }
  if (out["status"] != "") { print ""; print "*Rückgabewert*"; print ""; print out["status"] }
}
