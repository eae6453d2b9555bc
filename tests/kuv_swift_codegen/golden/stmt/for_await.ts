async function f(): Promise<void> {
  for await (const x of xs) {}
}
