# The strings an exporter finds as 'STR#' 128 while KV_ExportMovieToFile exports: the plug-in's name
# for its exports and the default name of an exported file.
resource 'STR#' 11579 "Export Strings" {
    pstrings { "KavimoLight" "Untitled" }
}
