/**
 * Typed calls of the program's commands. The names, modes and argument keys live in commands.json, which
 * the program's own tests compare with its command table; the argument objects are derived from it.
 */
import type { CommandTable } from './commandTable';
import manifest from './commands.json';
import { invoke } from './ipc';

export type CommandName = keyof CommandTable;

export type ArgType = 'text' | 'boolean' | 'u32' | 'u32_list' | 'enum' | 'json' | 'record' | 'record_list';

export interface ManifestArg {
  key: string;
  type: ArgType;
  optional?: boolean;
  names?: string[];
}

export interface ManifestEntry {
  mode: 'sync' | 'async';
  args: ManifestArg[];
}

export const commandManifest = manifest as unknown as Record<CommandName, ManifestEntry>;

type TableArg = CommandTable[CommandName]['args'][number];

/** The page-side type of one argument; JSON and records are checked by the program, not typed here. */
type ArgValue<A extends TableArg> = A extends { type: 'text' }
  ? string
  : A extends { type: 'boolean' }
    ? boolean
    : A extends { type: 'u32' }
      ? number
      : A extends { type: 'u32_list' }
        ? number[]
        : A extends { type: 'enum'; names: ReadonlyArray<infer Name> }
          ? Name
          : A extends { type: 'record_list' }
            ? unknown[]
            : unknown;

// The program accepts an optional argument absent or null.
type ArgsObject<A extends TableArg> = {
  [Each in A as Each extends { optional: true } ? never : Each['key']]: ArgValue<Each>;
} & {
  [Each in A as Each extends { optional: true } ? Each['key'] : never]?: ArgValue<Each> | null;
};

type Flat<T> = { [K in keyof T]: T[K] };

type TakesNone<N extends CommandName> = CommandTable[N]['args'] extends [] ? true : false;

/** The argument object of a command; a command without arguments takes an empty object or none. */
export type ArgsOf<N extends CommandName> =
  TakesNone<N> extends true ? Record<string, never> : Flat<ArgsObject<CommandTable[N]['args'][number]>>;

/** The arguments after a command's name: none or an empty object for a command without any. */
export type ArgList<N extends CommandName> = N extends CommandName
  ? TakesNone<N> extends true
    ? [] | [Record<string, never>]
    : [ArgsOf<N>]
  : never;

/**
 * Runs a command; rejects with the program's code text (or the framework's refusal text). The reply is
 * unknown here: src/data's typed call gives it its type, looked up from the command's name.
 */
export function invokeCommand<N extends CommandName>(name: N, ...args: ArgList<N>): Promise<unknown> {
  return invoke<unknown>(name, (args[0] ?? {}) as Record<string, unknown>);
}
