function check(e: NSError, f: Error, s: Set<Boolean>): Number {
  const r = /a+/g;
  const d = new Date();
  return 0;
}
