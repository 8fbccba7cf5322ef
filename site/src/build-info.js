// @ts-check
// The build's version; stamp-site.cmake writes each site's own in place of this one.
export const version = "unknown";
