/**
 * The target triple the add-on was built for, e.g. "x86_64-unknown-linux-gnu".
 * Reference: docs/api.md, section `getTargetTriple`.
 */
export function getTargetTriple(): string;

/**
 * Parses `src` as a dialect module and resolves with its syntax tree as JSON
 * text. `options` holds JSON text with the optional keys `filename`,
 * `comments`, `noColor` and `allowImportWithoutSpecifiers`. Rejects with an
 * error whose `code` is "InvalidArg" (unreadable options), "GenericFailure"
 * (syntax errors, rendered) or "Cancelled" (aborted through `signal`).
 * Reference: docs/api.md, sections `parse` and Options.
 */
export function parse(src: string, options: Buffer, signal?: AbortSignal | null): Promise<string>;

/** The `input` part of the options of `toKotlin`; every key is optional. Each key's type and default: docs/api.md, section Options. */
export interface KotlinInputOptions {
  /** Output paths are the source's path relative to this directory. */
  root?: string;
  /** The source file, read from disk and preprocessed for "APP-ANDROID". */
  filename?: string;
  /** Carry the source's comments into the output. */
  comments?: boolean;
  /**
   * Not used by `toKotlin`. For `bundleKotlin` and `bundleSwift`: the entry's
   * text, taken instead of the file named exactly `filename` on disk.
   */
  fileContent?: string | null;
  /** Accepted and not used. */
  fileAppendContent?: string | null;
  /**
   * Not used by `toKotlin`. For `bundleKotlin` and `bundleSwift`: the name a
   * component entry's class is made from (`kuv-demo` gives `KuvDemoComponent`).
   */
  pluginId?: string | null;
}

/** The `output` part of the options of `toKotlin`; every key is optional. */
export interface KotlinOutputOptions {
  /** The output file goes to `<outDir>/<relative source path>` with the extension `extname`. */
  outDir?: string;
  /** When not empty, the file starts with the line `package <package>;`. */
  package?: string;
  /** Names imported at the head of the module. */
  imports?: string[];
  /** When not empty, a source map goes to `<sourceMap>/<relative source path>` with the extension `<extname>.map`. */
  sourceMap?: string;
  /** Embed the (preprocessed) source text in the map's `sourcesContent`. */
  inlineSourcesContent?: boolean;
  /** The output file's extension, without the dot ("kt", "swift"); empty drops the source's. */
  extname?: string;
  /**
   * Not used by `toKotlin`. For `bundleKotlin` and `bundleSwift`: every
   * `console.<method>(...)` call gains the argument " at <path relative to
   * root>:<line>".
   */
  logFilename?: boolean;
  /** Render reports without colour (sets NO_COLOR=1 for the process). */
  noColor?: boolean;
  /** Compile as a plugin: object type aliases become classes. */
  isPlugin?: boolean;
}

export interface KotlinOptions {
  input?: KotlinInputOptions;
  output?: KotlinOutputOptions;
}

/** What a compile or bundle request resolves with, as JSON text. */
export interface KuvResult {
  /** The output file's path relative to `outDir`, "/" separated. */
  filename: string;
  /** Empty for a single-file compile; for a bundle, the files of the modules merged into it. */
  deps: string[];
}

/**
 * Compiles the dialect file `input.filename` into one Kotlin file (and its
 * source map when `output.sourceMap` is set) and resolves with the JSON text
 * of a {@link KuvResult}. `options` is a Buffer holding the JSON text of
 * {@link KotlinOptions}. Rejects with `code` "InvalidArg" (unreadable
 * options), "GenericFailure" (unreadable input, syntax errors rendered with
 * their source lines, an output path that would leave `outDir`, write
 * failures) or "Cancelled" (aborted through `signal`). A request rejected
 * before writing leaves no file behind. Reference: docs/api.md, sections
 * `toKotlin`, Options and Rejections; how the output prints: docs/outputs.md.
 */
export function toKotlin(options: Buffer, signal?: AbortSignal | null): Promise<string>;

/** The `input` part of the options of `toSwift`: the keys of {@link KotlinInputOptions}; the file is preprocessed for "APP-IOS". */
export type SwiftInputOptions = KotlinInputOptions;

/**
 * The `output` part of the options of `toSwift`: the keys of
 * {@link KotlinOutputOptions} but `logFilename` (the output file is Swift,
 * `extname` "swift"), with these meanings of `package` and `isPlugin`.
 */
export interface SwiftOutputOptions extends Omit<KotlinOutputOptions, 'package' | 'logFilename' | 'isPlugin'> {
  /**
   * Never printed as a line. With `isPlugin`, the prefix of the Objective-C
   * names of the plugin's exposed classes (empty: no prefix); one name, since
   * an Objective-C name holds no dot.
   */
  package?: string;
  /**
   * Compile as a plugin: object type aliases become classes, top-level
   * classes are exposed to Objective-C, and the module's plain top-level
   * functions get static wrappers in an appended class `IndexSwift`.
   */
  isPlugin?: boolean;
}

export interface SwiftOptions {
  input?: SwiftInputOptions;
  output?: SwiftOutputOptions;
}

/**
 * Compiles the dialect file `input.filename` into one Swift file (and its
 * source map when `output.sourceMap` is set) and resolves with the JSON text
 * of a {@link KuvResult}. `options` is a Buffer holding the JSON text of
 * {@link SwiftOptions}. The file is preprocessed for "APP-IOS", so
 * `// #ifdef APP-ANDROID` blocks arrive as blank lines. Rejects as
 * {@link toKotlin} does, also for a construct the Swift back end cannot
 * express. Reference: docs/api.md, sections `toSwift`, Options and
 * Rejections; how the output prints: docs/outputs.md.
 */
export function toSwift(options: Buffer, signal?: AbortSignal | null): Promise<string>;

/**
 * Compiles the entry `input.filename` with what it imports into one Kotlin
 * file (and its source map when `output.sourceMap` is set, naming each source
 * by its path relative to `input.root` and embedding its text) and resolves
 * with the JSON text of a {@link KuvResult}. `options` is a Buffer holding
 * the JSON text of {@link KotlinOptions}. The entry is read from disk and
 * preprocessed for "APP-ANDROID", or taken from `input.fileContent`; a
 * component file (`.vue`) becomes its component class. Imports of outside
 * modules (a source without "/") stay imports; other sources are resolved as
 * node resolves them and loaded (dialect source, components, `.json` files,
 * resources under a `static` folder) and merged into the output, whose result
 * lists their files in `deps`. With `output.logFilename`, console calls
 * gain their place (" at <path relative to root>:<line>"). No comments are
 * printed. Rejects as {@link toKotlin}
 * does: "InvalidArg" for unreadable options, "GenericFailure" with the
 * error's chain ("load_transformed failed", ...) for everything else,
 * "Cancelled" when aborted through `signal`. A request rejected before
 * writing leaves no file behind. Reference: docs/api.md, section
 * `bundleKotlin` and `bundleSwift`; how modules are found and merged, and
 * what a bundle refuses: docs/bundling.md.
 */
export function bundleKotlin(options: Buffer, signal?: AbortSignal | null): Promise<string>;

/**
 * The Swift twin of {@link bundleKotlin}: the entry is preprocessed for
 * "APP-IOS" and printed as Swift, with the {@link SwiftOptions} meanings of
 * `package` and `isPlugin`. The options text is also read as
 * {@link KotlinOptions}, so a key that reading refuses (`"logFilename":
 * "yes"`) rejects with "InvalidArg". Reference: docs/api.md, section
 * `bundleKotlin` and `bundleSwift`, and docs/bundling.md.
 */
export function bundleSwift(options: Buffer, signal?: AbortSignal | null): Promise<string>;

/** Names the host can see but not construct. */
export class BundleKotlinTask {
  private constructor();
}

/** Names the host can see but not construct. */
export class BundleSwiftTask {
  private constructor();
}

/** Names the host can see but not construct. */
export class ParseTask {
  private constructor();
}

/** Names the host can see but not construct. */
export class KotlinTask {
  private constructor();
}

/** Names the host can see but not construct. */
export class SwiftTask {
  private constructor();
}
