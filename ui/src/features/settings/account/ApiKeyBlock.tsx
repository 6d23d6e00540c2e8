/** The "Account" block: the Steam Web API key, a form that replaces it, and the two Steam sign-outs. */
import { useState } from 'react';
import { replaceKeyErrorTexts, settingsText } from '../../../texts/settings';
import { useApiKeyStatusQuery, useSaveApiKey, useSignOutSteam } from '../../../data/account/queries';
import { Block, Note } from '../../../components/formParts';

/** The text of a refused key; an answer without a code counts as "unknown". */
export function replaceKeyErrorText(code: string | null | undefined): string {
  const c = code ?? 'unknown';
  return replaceKeyErrorTexts[c] ?? `${settingsText.errorPrefix}${c}`;
}

function ReplaceKeyForm({ onDone }: { onDone: () => void }) {
  const save = useSaveApiKey();
  const [key, setKey] = useState('');
  const [error, setError] = useState<string | null>(null);
  const blank = key.trim() === '';
  return (
    <form
      className="key-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (blank || save.isPending) return;
        setError(null);
        // Sent as typed: trimming is the program's.
        save.mutate(key, {
          onSuccess: (result) => {
            if (result.valid) onDone();
            else setError(replaceKeyErrorText(result.error));
          },
        });
      }}
    >
      <input
        className="input"
        type="password"
        autoComplete="off"
        spellCheck={false}
        placeholder={settingsText.newKeyPlaceholder}
        value={key}
        onChange={(e) => setKey(e.target.value)}
      />
      {error !== null && <Note tone="rose">{error}</Note>}
      <div className="row">
        <button type="submit" className="btn-primary" disabled={save.isPending || blank}>
          {save.isPending ? settingsText.validatingKey : settingsText.saveKey}
        </button>
        <button type="button" className="btn-secondary" onClick={onDone}>
          {settingsText.cancel}
        </button>
      </div>
    </form>
  );
}

export function ApiKeyBlock() {
  const present = useApiKeyStatusQuery().data?.present === true;
  const signOut = useSignOutSteam();
  const [formOpen, setFormOpen] = useState(false);
  return (
    <Block title={settingsText.accountTitle}>
      <p className="muted">{settingsText.accountText}</p>
      <p>
        {settingsText.apiKeyPrefix}
        {present ? settingsText.keySaved : settingsText.keyNotSet}
      </p>
      {formOpen ? (
        // Closing unmounts the form, which empties the field.
        <ReplaceKeyForm onDone={() => setFormOpen(false)} />
      ) : (
        <div>
          <button type="button" className="link-button" onClick={() => setFormOpen(true)}>
            {settingsText.replaceKey}
          </button>
        </div>
      )}
      <hr />
      <div className="row">
        <button
          type="button"
          className="btn-secondary"
          disabled={signOut.isPending}
          onClick={() => signOut.mutate(false)}
        >
          {settingsText.signOut}
        </button>
        <button
          type="button"
          className="btn-secondary"
          title={settingsText.signOutForgetTip}
          disabled={signOut.isPending}
          onClick={() => signOut.mutate(true)}
        >
          {settingsText.signOutForget}
        </button>
      </div>
    </Block>
  );
}
