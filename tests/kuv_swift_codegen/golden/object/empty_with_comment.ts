const a = {
  // only a comment
};
