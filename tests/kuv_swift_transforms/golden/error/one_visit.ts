const e: NSError = new Error("bad");
function fail(err: NSError): Error { return new Error(err.message); }
class ParseError extends Error {}
obj.Error = { Error: 1, NSError: 2 };
const s = "Error";
