/** The target triple the add-on was built for, e.g. "x86_64-unknown-linux-gnu". */
export function getTargetTriple(): string;

/**
 * Parses `src` as a dialect module and resolves with its syntax tree as JSON
 * text. `options` holds JSON text with the optional keys `filename`,
 * `comments`, `noColor` and `allowImportWithoutSpecifiers`. Rejects with an
 * error whose `code` is "InvalidArg" (unreadable options), "GenericFailure"
 * (syntax errors, rendered) or "Cancelled" (aborted through `signal`).
 */
export function parse(src: string, options: Buffer, signal?: AbortSignal | null): Promise<string>;

/** Names the host can see but not construct. */
export class ParseTask {
  private constructor();
}
