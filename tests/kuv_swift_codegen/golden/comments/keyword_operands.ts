function f(): void {
  return /* why */ a;
}
function g(): void {
  throw (
    // reason
    e
  );
}
import "m"; // after import
