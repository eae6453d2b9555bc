function f(): number {
  return 1;
}
function g(): void {
  return;
}
function h(): number {
  return (
    // why
    a
  );
}
