type Options = { name: string; done: (ok: boolean) => void };
export { Options };
