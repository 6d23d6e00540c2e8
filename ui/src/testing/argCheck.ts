/**
 * The program's argument refusals, reproduced from the command manifest, so that a call the program would
 * refuse (a wrong key such as app_id for appId, a number sent as text) is refused the same way in tests.
 */
import { commandManifest, type CommandName, type ManifestArg } from '../platform/commands';

function dump(value: unknown): string {
  return JSON.stringify(value);
}

/** How the program names a JSON value in its messages. */
export function describeValue(value: unknown): string {
  if (value === null || value === undefined) return 'null';
  if (typeof value === 'boolean') return `boolean \`${value}\``;
  if (typeof value === 'number') {
    return Number.isInteger(value) ? `integer \`${dump(value)}\`` : `floating point \`${dump(value)}\``;
  }
  if (typeof value === 'string') return `string ${dump(value)}`;
  if (Array.isArray(value)) return 'sequence';
  return 'map';
}

function invalidType(value: unknown, expected: string): string {
  return `invalid type: ${describeValue(value)}, expected ${expected}`;
}

function checkU32(value: unknown): string | null {
  if (typeof value !== 'number' || !Number.isInteger(value)) return invalidType(value, 'u32');
  if (value < 0 || value > 4294967295) return `invalid value: ${describeValue(value)}, expected u32`;
  return null;
}

function checkValue(arg: ManifestArg, value: unknown): string | null {
  switch (arg.type) {
    case 'text':
      return typeof value === 'string' ? null : invalidType(value, 'a string');
    case 'boolean':
      return typeof value === 'boolean' ? null : invalidType(value, 'a boolean');
    case 'u32':
      return checkU32(value);
    case 'u32_list': {
      if (!Array.isArray(value)) return invalidType(value, 'a sequence');
      for (const element of value) {
        const refused = checkU32(element);
        if (refused) return refused;
      }
      return null;
    }
    case 'enum': {
      if (typeof value !== 'string') return invalidType(value, 'variant identifier');
      const names = arg.names ?? [];
      if (names.includes(value)) return null;
      return `unknown variant \`${value}\`, expected one of ${names.map((n) => `\`${n}\``).join(', ')}`;
    }
    default:
      return null;
  }
}

/** The refusal text for `args` of command `name`, or null when the program would accept them. */
export function argumentRefusal(name: CommandName, args: Record<string, unknown>): string | null {
  for (const arg of commandManifest[name].args) {
    const present = Object.prototype.hasOwnProperty.call(args, arg.key) && args[arg.key] !== undefined;
    const value = args[arg.key];
    if (arg.optional && (!present || value === null)) continue;
    if (!present) {
      return `invalid args \`${arg.key}\` for command \`${name}\`: command ${name} missing required key ${arg.key}`;
    }
    const refused = checkValue(arg, value);
    if (refused) return `invalid args \`${arg.key}\` for command \`${name}\`: ${refused}`;
  }
  return null;
}
